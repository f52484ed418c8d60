/* binary_tree.cpp - building, releasing, walking and measuring linked
 * binary trees. */

#include "binary_tree.h"

#include <cstddef>
#include <cstdio>
#include <new>

/* Links the new node 'p' as the child on side 'k' (1 left, 2 right) of
 * 'parent', in place of the subtree that side held, and releases that
 * subtree: once displaced, nothing else reaches it. */
static void Replace(TreeNode *parent, int k, TreeNode *p)
{
    TreeNode *&side = k == 1 ? parent->lchild : parent->rchild;
    if (side != nullptr)
        DestroyBTree(side);
    side = p;
}

/* One pass, left to right, with a stack of the nodes whose children are being
 * written. Each entry keeps its node's depth beside it, so that a value's
 * depth is known before its node is made. Links are set only when a node is
 * made and nodes never move, so a node keeps the depth it was made at, and the
 * height bound holds for every subtree, displaced ones included. */
void CreateBTree(TreeNode *&bt, const char *str)
{
    TreeNode *St[MaxNesting]; /* ancestors being written, innermost on top */
    int Sd[MaxNesting];       /* depth of each entry's node; the root's is 1 */
    int top = -1;             /* index of the top entry of St; -1 when empty */
    TreeNode *p = nullptr;    /* the node created most recently */
    int d = 0;                /* its depth; 0 before the first value */
    int k = 0;                /* side for the next value: 1 left, 2 right */
    std::size_t j = 0;        /* index of the current character */
    char ch;                  /* the current character */

    bt = nullptr;
    if (str == nullptr)
        return;
    while ((ch = str[j]) != '\0') {
        switch (ch) {
        case '(':
            if (top == MaxNesting - 1)
                return;
            top++;
            St[top] = p;
            Sd[top] = d;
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
            if (bt == nullptr)
                d = 1;
            else if (top < 0 || St[top] == nullptr)
                break; /* no parent to take it */
            else if (Sd[top] == MaxHeight)
                return; /* it would be too deep */
            else
                d = Sd[top] + 1;
            p = new (std::nothrow) TreeNode;
            if (p == nullptr) {
                DestroyBTree(bt);
                return;
            }
            p->data = ch;
            p->lchild = p->rchild = nullptr;
            if (bt == nullptr)
                bt = p;
            else
                Replace(St[top], k, p);
            break;
        }
        j++;
    }
}

/* Empty subtrees are not entered: a tree has one more empty link than it has
 * nodes, and a call for each is measurable on large trees (see bench/). */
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

void PreOrder(TreeNode *bt)
{
    if (bt == nullptr)
        return;
    printf("%c", bt->data);
    PreOrder(bt->lchild);
    PreOrder(bt->rchild);
}

void InOrder(TreeNode *bt)
{
    if (bt == nullptr)
        return;
    InOrder(bt->lchild);
    printf("%c", bt->data);
    InOrder(bt->rchild);
}

void PostOrder(TreeNode *bt)
{
    if (bt == nullptr)
        return;
    PostOrder(bt->lchild);
    PostOrder(bt->rchild);
    printf("%c", bt->data);
}

int BTHeight(TreeNode *bt)
{
    if (bt == nullptr)
        return 0;
    int lh = BTHeight(bt->lchild);
    int rh = BTHeight(bt->rchild);
    return lh > rh ? lh + 1 : rh + 1;
}

int NodeCount(TreeNode *bt)
{
    if (bt == nullptr)
        return 0;
    return NodeCount(bt->lchild) + NodeCount(bt->rchild) + 1;
}

int LeafCount(TreeNode *bt)
{
    if (bt == nullptr)
        return 0;
    if (bt->lchild == nullptr && bt->rchild == nullptr)
        return 1;
    return LeafCount(bt->lchild) + LeafCount(bt->rchild);
}
