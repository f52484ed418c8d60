/* btree_fuzz.cpp - libFuzzer target for the tree core. It hands CreateBTree
 * arbitrary bytes as a string and aborts on anything that must not happen for
 * any input: a node reached twice (shared or in a cycle), a tree other than
 * the one a second, plain builder makes from the same string, a walk that
 * prints other than the tree's values in its order, a measure that disagrees
 * with the tree, a tree higher than the builder's bound, or a node that stays
 * allocated without being reachable from the root, or after DestroyBTree.
 *
 * POSIX and Clang only: standard output is sent to a temporary file so that
 * what each walk prints can be read back, and the heap is counted through the
 * sanitizer allocator's hooks. */

#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <btree/binary_tree.h>

namespace {

/* Longest input tried; the rest of a longer one is ignored. Room enough for a
 * chain grown by reopening, "(a)" per level, to pass the height bound. */
const std::size_t MaxInput = 8192;

long mallocs = 0; /* blocks allocated so far, by anyone */
long frees = 0;   /* blocks released so far, by anyone */

void OnMalloc(const volatile void * /*block*/, std::size_t /*size*/)
{
    mallocs++;
}

void OnFree(const volatile void * /*block*/)
{
    frees++;
}

void Require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "btree_fuzz: %s\n", what);
        std::abort();
    }
}

/* The tree as found by following its links, each node checked once. */
struct Walk {
    std::set<const TreeNode *> seen;
    std::string pre, in, post;
    int leaves = 0;
};

/* Visits 'bt' and below, refusing a node seen before (which would otherwise
 * loop forever on a cycle), and returns the height of 'bt'. */
int Explore(const TreeNode *bt, Walk &w)
{
    if (bt == nullptr)
        return 0;
    Require(w.seen.insert(bt).second, "a node is reachable twice");
    const char ch = bt->data;
    Require(ch != '(' && ch != ')' && ch != ',' && ch != '\0', "a node holds a notation byte");
    w.pre += ch;
    const int lh = Explore(bt->lchild, w);
    w.in += ch;
    const int rh = Explore(bt->rchild, w);
    w.post += ch;
    if (bt->lchild == nullptr && bt->rchild == nullptr)
        w.leaves++;
    return (lh > rh ? lh : rh) + 1;
}

/* Appends to 'out' the tree below 'bt' written out in full, each node as its
 * value and its two subtrees in parentheses, empty ones included: two trees
 * are the same exactly when these texts are. */
void Shape(const TreeNode *bt, std::string &out)
{
    if (bt == nullptr)
        return;
    out += bt->data;
    out += '(';
    Shape(bt->lchild, out);
    out += ',';
    Shape(bt->rchild, out);
    out += ')';
}

/* The reference builder: the notation's rules and the builder's limits as
 * binary_tree.h states them, written for plainness rather than speed. Nodes
 * live in a table and are never freed; a displaced subtree is simply no
 * longer linked. */
struct RefNode {
    char data;
    int left, right; /* table indexes, -1 for none */
    int depth;       /* counted in nodes from the root, at 1 */
};

/* Appends to 'out' the subtree at 'n' of 'nodes', as Shape() writes it. */
void RefShape(const std::vector<RefNode> &nodes, int n, std::string &out)
{
    if (n < 0)
        return;
    const RefNode &node = nodes[static_cast<std::size_t>(n)];
    out += node.data;
    out += '(';
    RefShape(nodes, node.left, out);
    out += ',';
    RefShape(nodes, node.right, out);
    out += ')';
}

/* The shape of the tree the notation 'str' gives. */
std::string Reference(const char *str)
{
    std::vector<RefNode> nodes;
    std::vector<int> open; /* the node each open "(" opened, -1 for none */
    int root = -1;
    int last = -1;      /* the node made last */
    bool right = false; /* whether a value goes to the right of the open node */
    for (const char *c = str; *c != '\0'; c++) {
        if (*c == '(') {
            if (open.size() == static_cast<std::size_t>(MaxNesting))
                break;
            open.push_back(last);
            right = false;
        } else if (*c == ')') {
            if (!open.empty())
                open.pop_back();
        } else if (*c == ',') {
            right = true;
        } else if (root < 0) {
            nodes.push_back({*c, -1, -1, 1});
            root = last = 0;
        } else if (!open.empty() && open.back() >= 0) {
            const int parent = open.back();
            const int depth = nodes[static_cast<std::size_t>(parent)].depth + 1;
            if (depth > MaxHeight)
                break;
            nodes.push_back({*c, -1, -1, depth});
            last = static_cast<int>(nodes.size()) - 1;
            RefNode &p = nodes[static_cast<std::size_t>(parent)];
            (right ? p.right : p.left) = last;
        }
    }
    std::string shape;
    RefShape(nodes, root, shape);
    return shape;
}

/* What 'walk' printed on standard output, which is the temporary file. */
std::string Printed(void (*walk)(TreeNode *), TreeNode *bt)
{
    Require(std::fflush(stdout) == 0, "cannot flush standard output");
    Require(ftruncate(STDOUT_FILENO, 0) == 0 && lseek(STDOUT_FILENO, 0, SEEK_SET) == 0,
            "cannot empty the output file");
    walk(bt);
    Require(std::fflush(stdout) == 0, "cannot flush standard output");
    const off_t size = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    Require(size >= 0, "cannot size the output file");
    std::string s(static_cast<std::size_t>(size), '\0');
    Require(pread(STDOUT_FILENO, s.data(), s.size(), 0) == static_cast<ssize_t>(s.size()),
            "cannot read the output file back");
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
    /* libFuzzer reports on standard error, so standard output is free. */
    std::FILE *out = std::tmpfile();
    Require(out != nullptr && dup2(fileno(out), STDOUT_FILENO) == STDOUT_FILENO,
            "cannot send standard output to a temporary file");
    Require(__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0,
            "cannot watch the heap");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string str(reinterpret_cast<const char *>(data), size < MaxInput ? size : MaxInput);
    TreeNode *bt = nullptr;

    long made = mallocs;
    long released = frees;
    CreateBTree(bt, str.c_str());
    const long held = (mallocs - made) - (frees - released);

    Walk w;
    const int height = Explore(bt, w);
    const int nodes = static_cast<int>(w.seen.size());

    std::string shape;
    Shape(bt, shape);
    Require(shape == Reference(str.c_str()), "the tree is not the reference builder's");
    Require(held == nodes, "nodes are held that the root does not reach");

    /* The printed walks equal the ones found by following the links, so each
     * prints NodeCount values and all three the same values. */
    Require(Printed(PreOrder, bt) == w.pre, "PreOrder printed other than the tree");
    Require(Printed(InOrder, bt) == w.in, "InOrder printed other than the tree");
    Require(Printed(PostOrder, bt) == w.post, "PostOrder printed other than the tree");
    Require(NodeCount(bt) == nodes, "NodeCount is not the number of nodes");
    Require(BTHeight(bt) == height, "BTHeight is not the height");
    Require(LeafCount(bt) == w.leaves, "LeafCount is not the number of leaves");
    /* Implied by the comparison while the reference keeps the bound, this
     * holds both to the header's own words: a misreading of the bound that
     * the builder and the reference share (the root counted at 0, say)
     * passes the comparison and fails here. */
    Require(height <= MaxHeight, "the tree is higher than the height bound");

    made = mallocs;
    released = frees;
    DestroyBTree(bt);
    Require(bt == nullptr, "DestroyBTree left the handle set");
    Require(mallocs == made && frees - released == nodes, "DestroyBTree did not release each node");
    return 0;
}
