/* main.cpp - btree: reads one line of bracket notation, such as
 * A(B(D,E),C(F)), builds the linked binary tree it describes, and prints the
 * tree's three traversals, height, node count and leaf count.
 *
 * The texts are Chinese, in GBK (code page 936) bytes written as escapes so
 * that every compiler emits the same bytes; the comment beside each gives its
 * meaning. They read correctly on a console that uses code page 936. */

#include <cstdio>
#include <cstring>

#include "binary_tree.h"
#include "console.h"

int main()
{
    TreeNode *bt = nullptr; /* the one tree of this run */
    char str[100];          /* the line typed: at most 99 bytes and a NUL */

    /* "Enter the sequence to build the linked binary tree from:" */
    printf("\xC7\xEB\xCA\xE4\xC8\xEB\xBD\xA8\xC1\xA2\xB6\xFE\xB2\xE6\xC1\xB4"
           "\xB1\xED\xB5\xC4\xD0\xF2\xC1\xD0\xA3\xBA\n");
    ReadLine(str, sizeof str);
    str[strcspn(str, "\n")] = '\0';
    CreateBTree(bt, str);

    printf("bt\xB5\xC4\xCF\xC8\xD0\xF2\xB1\xE9\xC0\xFA:"); /* "Pre-order of bt:" */
    PreOrder(bt);
    printf("\n");
    printf("bt\xB5\xC4\xD6\xD0\xD0\xF2\xB1\xE9\xC0\xFA:"); /* "In-order of bt:" */
    InOrder(bt);
    printf("\n");
    printf("bt\xB5\xC4\xBA\xF3\xD0\xF2\xB1\xE9\xC0\xFA:"); /* "Post-order of bt:" */
    PostOrder(bt);
    printf("\n");

    /* "Height of bt:" */
    printf("bt\xB5\xC4\xB8\xDF\xB6\xC8:%d\n", BTHeight(bt));
    /* "Node count of bt:" */
    printf("bt\xB5\xC4\xBD\xE1\xB5\xE3\xCA\xFD:%d\n", NodeCount(bt));
    /* "Leaf count of bt:" */
    printf("bt\xB5\xC4\xD2\xB6\xD7\xD3\xBD\xE1\xB5\xE3\xCA\xFD:%d\n", LeafCount(bt));

    DestroyBTree(bt);
    Pause();
    return 0;
}
