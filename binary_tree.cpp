/* binary_tree.cpp - building, releasing, walking and measuring linked
 * binary trees. */

#include "binary_tree.h"

#include <cstdio>
#include <new>

/* Most ancestors the builder keeps open at once: the nesting depth of "(". */
static const int MaxDepth = 100;

/* Links 'p' in place of the subtree that 'side' holds, and releases that
 * subtree: once displaced, nothing else reaches it. */
static void Replace(TreeNode *&side, TreeNode *p)
{
    if (side != nullptr)
        DestroyBTree(side);
    side = p;
}

/* Builds the tree that the NUL-terminated bracket notation 'str' describes and
 * leaves its root in 'bt'; 'bt' is null for an empty string. A tree 'bt' held
 * before the call is not released: pass an empty handle. 'str' is only read.
 *
 * One pass, left to right, with a stack of the nodes whose children are being
 * written. A value that arrives for a side that already has a child replaces
 * it, and the displaced subtree is released there and then. Input outside the
 * notation never leaves the stack or attaches a node to no parent: a value with
 * no open parent is skipped, a ")" with nothing open is skipped, and a "(" that
 * would nest deeper than MaxDepth ends the build with the tree made so far. If a
 * node cannot be allocated, everything built is released and 'bt' is null. */
void CreateBTree(TreeNode *&bt, const char *str)
{
    TreeNode *St[MaxDepth]; /* ancestors being written, innermost on top */
    int top = -1;           /* index of the top entry of St; -1 when empty */
    TreeNode *p = nullptr;  /* the node created most recently */
    int k = 0;              /* side for the next value: 1 left, 2 right */
    int j = 0;              /* index of the current character */
    char ch;                /* the current character */

    bt = nullptr;
    while ((ch = str[j]) != '\0') {
        switch (ch) {
        case '(':
            if (top == MaxDepth - 1)
                return;
            St[++top] = p;
            k = 1;
            break;
        case ')':
            if (top >= 0)
                top--;
            break;
        case ',':
            k = 2;
            break;
        default:
            if (bt != nullptr && (top < 0 || St[top] == nullptr))
                break; /* no parent to take it */
            p = new (std::nothrow) TreeNode;
            if (p == nullptr) {
                DestroyBTree(bt);
                return;
            }
            p->data = ch;
            p->lchild = p->rchild = nullptr;
            if (bt == nullptr) {
                bt = p;
            } else {
                Replace(k == 1 ? St[top]->lchild : St[top]->rchild, p);
            }
            break;
        }
        j++;
    }
}

/* Releases every node of the tree rooted at 'bt', children before their
 * parent, and sets 'bt' to null; each link is nulled before its node goes.
 * A null 'bt' is left as it is. Empty subtrees are not entered: a tree has
 * one more empty link than it has nodes, and a call for each is measurable on
 * large trees (see bench/). */
void DestroyBTree(TreeNode *&bt)
{
    if (bt == nullptr)
        return;
    if (bt->lchild != nullptr)
        DestroyBTree(bt->lchild);
    if (bt->rchild != nullptr)
        DestroyBTree(bt->rchild);
    delete bt;
    bt = nullptr;
}

/* Prints the values of 'bt' in pre-order (node, left, right), one byte each,
 * with nothing between them. The empty tree prints nothing. */
void PreOrder(TreeNode *bt)
{
    if (bt == nullptr)
        return;
    printf("%c", bt->data);
    PreOrder(bt->lchild);
    PreOrder(bt->rchild);
}

/* Prints the values of 'bt' in in-order (left, node, right), as PreOrder. */
void InOrder(TreeNode *bt)
{
    if (bt == nullptr)
        return;
    InOrder(bt->lchild);
    printf("%c", bt->data);
    InOrder(bt->rchild);
}

/* Prints the values of 'bt' in post-order (left, right, node), as PreOrder. */
void PostOrder(TreeNode *bt)
{
    if (bt == nullptr)
        return;
    PostOrder(bt->lchild);
    PostOrder(bt->rchild);
    printf("%c", bt->data);
}

/* Returns the number of nodes on the longest path from the root of 'bt' down
 * to a leaf: 0 for the empty tree, 1 for a single node. */
int BTHeight(TreeNode *bt)
{
    if (bt == nullptr)
        return 0;
    int lh = BTHeight(bt->lchild);
    int rh = BTHeight(bt->rchild);
    return lh > rh ? lh + 1 : rh + 1;
}

/* Returns the number of nodes of 'bt'; 0 for the empty tree. */
int NodeCount(TreeNode *bt)
{
    if (bt == nullptr)
        return 0;
    return NodeCount(bt->lchild) + NodeCount(bt->rchild) + 1;
}

/* Returns the number of leaves of 'bt', nodes with neither child; 0 for the
 * empty tree. A node with one child is not a leaf. */
int LeafCount(TreeNode *bt)
{
    if (bt == nullptr)
        return 0;
    if (bt->lchild == nullptr && bt->rchild == nullptr)
        return 1;
    return LeafCount(bt->lchild) + LeafCount(bt->rchild);
}
