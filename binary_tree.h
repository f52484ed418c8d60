/* binary_tree.h - a binary tree in linked form, built from bracket notation.
 *
 * A tree is held through its root handle, a TreeNode*; null is the empty
 * tree. Operations that create or remove the root take the handle by
 * reference, operations that only read it take it by value. Whoever holds
 * the root handle owns every node reachable from it.
 *
 * Bracket notation: a tree is its root's value (one byte) optionally followed
 * by "(left,right)"; either subtree may be empty, and with an empty right
 * subtree the comma may be dropped. Every byte other than '(', ')' and ','
 * is a value, blanks included. Example: A(B(D,E),C(F)). */

#ifndef BINARY_TREE_H
#define BINARY_TREE_H

/* The value held by a node: one byte of the notation. */
typedef char ElemType;

/* One node of a linked binary tree. */
struct Node {
    ElemType data; /* the value, one byte of the notation it was built from */
    Node *lchild;  /* root of the left subtree, or null when it is empty */
    Node *rchild;  /* root of the right subtree, or null when it is empty */
};

typedef Node TreeNode;

/* Construction and teardown */
void CreateBTree(TreeNode *&bt, const char *str);
void DestroyBTree(TreeNode *&bt);

/* Traversals, printing each value to standard output as it is visited */
void PreOrder(TreeNode *bt);
void InOrder(TreeNode *bt);
void PostOrder(TreeNode *bt);

/* Measures */
int BTHeight(TreeNode *bt);
int NodeCount(TreeNode *bt);
int LeafCount(TreeNode *bt);

#endif /* BINARY_TREE_H */
