/* binding.cpp - the tree core as the web page calls it.
 *
 * The page hands over the bytes of the typed line; the core builds the tree,
 * its traversals print the values to standard output as they do in the
 * console, and its measures count. The page's script takes what is written
 * to standard output byte for byte (capture.js), so each value arrives as the
 * byte the core printed. For the drawing the binding also lists the tree's
 * links: node k is the k-th in pre-order, and for each the value byte and the
 * indices of its children; the order in which each traversal visits the
 * nodes comes from the core's traversals too. Nothing here builds, walks for
 * the report or measures on its own: those are the core's functions. */

#include <cstdio>
#include <cstring>

#include <emscripten/emscripten.h>

#include <btree/binary_tree.h>

namespace {

/* The line as the console's driver holds it: at most 99 bytes and a NUL. */
char line[100];

/* The one tree the page shows, built from 'line'. */
TreeNode *bt = nullptr;

/* The links, three ints a node in pre-order: value byte (0..255), index of
 * the left child, index of the right child (-1 where there is none), and the
 * nodes themselves in that order. A tree from a 99-byte line has at most 99
 * nodes. */
const int MostNodes = 99;
int links[3 * MostNodes];
TreeNode *nodes[MostNodes];
int nodeCount = 0;

int ListLinks(TreeNode *node)
{
    if (node == nullptr)
        return -1;
    int k = nodeCount++;
    nodes[k] = node;
    links[3 * k] = static_cast<unsigned char>(node->data);
    int left = ListLinks(node->lchild);
    int right = ListLinks(node->rchild);
    links[3 * k + 1] = left;
    links[3 * k + 2] = right;
    return k;
}

void (*const traversals[3])(TreeNode *) = {PreOrder, InOrder, PostOrder};

} // namespace

extern "C" {

/* Where the page writes the line's bytes, and how many it may write. */
EMSCRIPTEN_KEEPALIVE char *btree_line()
{
    return line;
}
EMSCRIPTEN_KEEPALIVE int btree_line_size()
{
    return static_cast<int>(sizeof line);
}

/* Builds the tree of the line the page wrote (the previous one released),
 * as the console's driver does: the line ends at its first line feed. Returns
 * the number of nodes, with their links ready at btree_links(). */
EMSCRIPTEN_KEEPALIVE int btree_build()
{
    DestroyBTree(bt);
    line[sizeof line - 1] = '\0';
    line[strcspn(line, "\n")] = '\0';
    CreateBTree(bt, line);
    nodeCount = 0;
    ListLinks(bt);
    return nodeCount;
}

EMSCRIPTEN_KEEPALIVE int *btree_links()
{
    return links;
}

/* Traversal 'order' (0 pre-order, 1 in-order, 2 post-order) of the tree:
 * the values it prints reach the page when they are flushed. */
EMSCRIPTEN_KEEPALIVE void btree_print(int order)
{
    traversals[order](bt);
    fflush(stdout);
}

/* The same traversal, run with each node's value replaced for the time by
 * its index: what it prints is the order in which it visits the nodes, so
 * the page can light the node visited, not only a node of the same value. */
EMSCRIPTEN_KEEPALIVE void btree_visits(int order)
{
    for (int k = 0; k < nodeCount; k++)
        nodes[k]->data = static_cast<char>(k);
    traversals[order](bt);
    fflush(stdout);
    for (int k = 0; k < nodeCount; k++)
        nodes[k]->data = static_cast<char>(links[3 * k]);
}

EMSCRIPTEN_KEEPALIVE int btree_height()
{
    return BTHeight(bt);
}
EMSCRIPTEN_KEEPALIVE int btree_nodes()
{
    return NodeCount(bt);
}
EMSCRIPTEN_KEEPALIVE int btree_leaves()
{
    return LeafCount(bt);
}

} // extern "C"
