/* tree_shape.h - a tree written out as text, so that a test can state the
 * tree it expects in one string and a failure shows the tree it got. */

#ifndef TREE_SHAPE_H
#define TREE_SHAPE_H

#include <string>

#include <btree/binary_tree.h>

/* The shape of a tree as text: a leaf is its value, any other node is
 * "value(left,right)" with an empty subtree written as nothing. */
inline std::string Shape(const TreeNode *bt)
{
    if (bt == nullptr)
        return "";
    if (bt->lchild == nullptr && bt->rchild == nullptr)
        return std::string(1, bt->data);
    return std::string(1, bt->data) + "(" + Shape(bt->lchild) + "," + Shape(bt->rchild) + ")";
}

#endif /* TREE_SHAPE_H */
