/* binary_tree.h - a binary tree in linked form, built from bracket notation.
 *
 * A tree is held through its root handle, a TreeNode*; null is the empty
 * tree. Operations that create or remove the root take the handle by
 * reference; the others take it by value and only read the tree. Whoever
 * holds the root handle owns every node reachable from it, and releases them
 * with DestroyBTree.
 *
 * Bracket notation: a tree is its root's value (one byte) optionally followed
 * by "(left,right)"; either subtree may be empty, and with an empty right
 * subtree the comma may be dropped. Every byte other than '(', ')', ',' and
 * the NUL that ends the string is a value, blanks included. Example:
 * A(B(D,E),C(F)).
 *
 * Limits. The builder keeps at most MaxNesting "(" open at once, and makes
 * no node deeper than MaxHeight, depth being a node's place in the tree,
 * counted in nodes from the root (at depth 1). The two bounds differ:
 * reopening a node, as in A(B)(C), nests no deeper but builds deeper. So no
 * tree it returns, and no subtree it releases, is higher than MaxHeight, and
 * every operation here, all of them recursive, goes at most MaxHeight + 1
 * calls deep, whatever the length of the string. A tree linked by hand has
 * no such bound.
 *
 * Stack. The tests run every operation on the highest trees the builder
 * makes, chains of MaxHeight nodes leaning either way, and a build that
 * releases a chain of MaxHeight - 1 nodes, on a thread with a 256 KiB stack,
 * in each build the test suite makes on Linux: GCC -O2 (RelWithDebInfo), GCC
 * -O0 with AddressSanitizer and UBSan, and MinGW -O3 (Release) under wine; an
 * MSVC build on Windows runs the same tests. Other builds take more or less
 * stack per level: bench/README.md in btree's sources has the figures.
 *
 * Use: #include <btree/binary_tree.h> and link the static library
 * binary_tree (in CMake, the target btree::binary_tree, from
 * find_package(btree) or the source tree added as a subproject). This header
 * is the library's whole interface and needs nothing else of the project.
 *
 * Not thread-safe in itself: a tree may be read by several threads at once,
 * but not while one of them builds or releases it. */

#ifndef BTREE_BINARY_TREE_H
#define BTREE_BINARY_TREE_H

/* The value held by a node: one byte of the notation. */
typedef char ElemType;

/* One node of a linked binary tree. */
struct Node {
    ElemType data; /* the value, one byte of the notation it was built from */
    Node *lchild;  /* root of the left subtree, or null when it is empty */
    Node *rchild;  /* root of the right subtree, or null when it is empty */
};

typedef Node TreeNode;

/* Most "(" the builder keeps open at once: a bound on the string's nesting,
 * not on the tree's height. */
const int MaxNesting = 100;

/* Greatest height of a tree the builder makes, counted in nodes. */
const int MaxHeight = 1500;

/* Construction and teardown */

/* Builds the tree that the NUL-terminated bracket notation 'str' describes and
 * leaves its root in 'bt'; 'bt' is null for an empty or null 'str'. 'bt' is
 * set without looking at what it held: a tree held there is not released, so
 * pass an empty handle. 'str' is only read, once, left to right, at most up to
 * its NUL, whatever its length. Each node is allocated on its own with
 * new (std::nothrow).
 *
 * Every string gives a tree; nothing is rejected or reported:
 *  - A value for a side that already has a child replaces that child; the
 *    displaced subtree is released there and then.
 *  - ")" keeps the side last chosen, so in A(B(C)D) D replaces B.
 *  - "(" opens the node made last, whichever it is: A(B)(C) gives B the left
 *    child C.
 *  - A value with no open node to take it makes no node: the B of AB, the C
 *    of A(B)C, the B of (A,B), where A is the root. A ")" with nothing open
 *    is skipped.
 *  - Open parentheses need not be closed: A(B gives A the left child B.
 *  - A "(" beyond MaxNesting open ones, or a value that would make a node
 *    deeper than MaxHeight, ends the build: the rest of the string is not
 *    read, and the tree made so far stays in 'bt'.
 *  - If a node cannot be allocated, every node made so far is released and
 *    'bt' is null. */
void CreateBTree(TreeNode *&bt, const char *str);

/* Releases every node of the tree rooted at 'bt' and sets 'bt' to null; each
 * link is nulled before its node goes. A null 'bt' is left as it is. The nodes
 * must come from new, as CreateBTree's do. */
void DestroyBTree(TreeNode *&bt);

/* Traversals: each prints the values of 'bt' to standard output, one byte per
 * node with printf("%c") as the node is visited, with nothing between them and
 * no line feed. The empty tree prints nothing. */

/* Pre-order: node, left subtree, right subtree. */
void PreOrder(TreeNode *bt);
/* In-order: left subtree, node, right subtree. */
void InOrder(TreeNode *bt);
/* Post-order: left subtree, right subtree, node. */
void PostOrder(TreeNode *bt);

/* Measures: 0 for the empty tree. A tree from CreateBTree has no more nodes
 * than its string has bytes, so the counts fit in an int for any string
 * shorter than INT_MAX bytes. */

/* The number of nodes on the longest path from the root down to a leaf: a
 * single node has height 1. */
int BTHeight(TreeNode *bt);
/* The number of nodes. */
int NodeCount(TreeNode *bt);
/* The number of leaves, nodes with neither child; a node with one child is not
 * a leaf. */
int LeafCount(TreeNode *bt);

#endif /* BTREE_BINARY_TREE_H */
