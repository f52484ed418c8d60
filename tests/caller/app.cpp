/* app.cpp - a small program of another project that uses the btree library:
 * it builds A(B(D,E),C(F)) and prints its three traversals, one a line, then
 * its height, node count and leaf count on one line. */

#include <cstdio>

#include <btree/binary_tree.h>

int main()
{
    TreeNode *bt = nullptr;
    CreateBTree(bt, "A(B(D,E),C(F))");
    PreOrder(bt);
    std::printf("\n");
    InOrder(bt);
    std::printf("\n");
    PostOrder(bt);
    std::printf("\n%d %d %d\n", BTHeight(bt), NodeCount(bt), LeafCount(bt));
    DestroyBTree(bt);
    return 0;
}
