/* tree_leaves.cpp - the parent's own library, built on btree's: the leaf
 * count of a tree given in bracket notation. */

#include <btree/binary_tree.h>

int TreeLeaves(const char *notation)
{
    TreeNode *bt = nullptr;
    CreateBTree(bt, notation);
    int leaves = LeafCount(bt);
    DestroyBTree(bt);
    return leaves;
}
