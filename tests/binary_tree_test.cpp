/* binary_tree_test.cpp - the tree core: what each notation builds, what the
 * walks print and count, and that every node is released. */

#include <string>

#include <gtest/gtest.h>

#include "alloc_probe.h"
#include "binary_tree.h"

namespace {

/* The shape of a tree as text: a leaf is its value, any other node is
 * "value(left,right)" with an empty subtree written as nothing. */
std::string Shape(const TreeNode *bt)
{
    if (bt == nullptr)
        return "";
    if (bt->lchild == nullptr && bt->rchild == nullptr)
        return std::string(1, bt->data);
    return std::string(1, bt->data) + "(" + Shape(bt->lchild) + "," + Shape(bt->rchild) + ")";
}

/* What one of the printing walks wrote to standard output. */
std::string Printed(void (*walk)(TreeNode *), TreeNode *bt)
{
    testing::internal::CaptureStdout();
    walk(bt);
    return testing::internal::GetCapturedStdout();
}

struct Case {
    const char *name;
    std::string notation;
    std::string shape;
    std::string pre, in, post;
    int height, nodes, leaves;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

/* "a(a(a(...": a root and 'opens' nested left children, one per "(". */
std::string LeftChain(int opens)
{
    std::string s = "a";
    for (int i = 0; i < opens; i++)
        s += "(a";
    return s;
}

/* The shape of LeftChain: 'nodes' a's, each the left child of the one before. */
std::string LeftChainShape(int nodes)
{
    return nodes == 1 ? "a" : "a(" + LeftChainShape(nodes - 1) + ",)";
}

const std::string A101(101, 'a');

const Case Cases[] = {
    {"Empty", "", "", "", "", "", 0, 0, 0},
    {"SingleNode", "A", "A", "A", "A", "A", 1, 1, 1},
    {"EmptyParentheses", "A()", "A", "A", "A", "A", 1, 1, 1},
    {"LeftOnly", "A(B)", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"LeftOnlyWithComma", "A(B,)", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"RightOnly", "A(,B)", "A(,B)", "AB", "AB", "BA", 2, 2, 1},
    {"BlankIsAValue", "A( ,B)", "A( ,B)", "A B", " AB", " BA", 2, 3, 2},
    {"Example", "A(B(D,E),C(F))", "A(B(D,E),C(F,))", "ABDECF", "DBEAFC", "DEBFCA", 3, 6, 3},
    {"RightChain", "A(,B(,C))", "A(,B(,C))", "ABC", "ABC", "CBA", 3, 3, 1},
    /* A node with one child is no leaf, though one of its links is empty. */
    {"OneChildAboveTwoLeaves", "A(B(C,D))", "A(B(C,D),)", "ABCD", "CBDA", "CDBA", 3, 4, 2},
    {"UnclosedParenthesis", "A(B", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"OpenPushesLatestNode", "A(B)(C)", "A(B(C,),)", "ABC", "CBA", "CBA", 3, 3, 1},
    {"SecondRightReplaces", "A(B,C,D)", "A(B,D)", "ABD", "BAD", "BDA", 2, 3, 2},
    {"ValueAfterCloseKeepsLeftSide", "A(B(C)D)", "A(D,)", "AD", "DA", "DA", 2, 2, 1},
    {"ValueAfterCloseKeepsRightSide", "A(B(,C)D)", "A(B(,C),D)", "ABCD", "BCAD", "CBDA", 3, 4, 2},
    {"SurplusClose", "A(B))", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"SurplusCloses", "A(B)))", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"HighBytes", "\xB5(\xC4,\xFF)", "\xB5(\xC4,\xFF)", "\xB5\xC4\xFF", "\xC4\xB5\xFF",
     "\xC4\xFF\xB5", 2, 3, 2},
    /* Outside the notation: nothing is attached to a missing parent. */
    {"SecondValueBeforeOpen", "AB", "A", "A", "A", "A", 1, 1, 1},
    {"SkippedValueMakesNoNode", "AB(C)", "A(C,)", "AC", "CA", "CA", 2, 2, 1},
    {"ValueAfterRootCloses", "A(B)C", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"BlankAfterTree", "A(B) ", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"OpenBeforeFirstValue", "(A,B)", "A", "A", "A", "A", 1, 1, 1},
    {"CloseBeforeAnything", ")A(B)", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"OpenAfterSurplusClose", "A(B))(C)", "A(B(C,),)", "ABC", "CBA", "CBA", 3, 3, 1},
    {"OnlyPunctuation", "(,)", "", "", "", "", 0, 0, 0},
    /* Nesting: 100 open parentheses fit; the 101st ends the build, so the "b"
     * after it is never read (were the "(" only skipped, "b" would replace the
     * innermost "a"). */
    {"DeepestNesting", LeftChain(100), LeftChainShape(101), A101, A101, A101, 101, 101, 1},
    {"TooDeepNesting", LeftChain(100) + "(b", LeftChainShape(101), A101, A101, A101, 101, 101, 1},
};

class Notation : public testing::TestWithParam<Case> {};

TEST_P(Notation, BuildsWalksAndReleases)
{
    const Case &c = GetParam();
    TreeNode *bt = nullptr;

    StartTracking();
    CreateBTree(bt, c.notation.c_str());
    StopTracking();
    const int built = TrackedLive();

    EXPECT_EQ(Shape(bt), c.shape);
    EXPECT_EQ(Printed(PreOrder, bt), c.pre);
    EXPECT_EQ(Printed(InOrder, bt), c.in);
    EXPECT_EQ(Printed(PostOrder, bt), c.post);
    EXPECT_EQ(BTHeight(bt), c.height);
    EXPECT_EQ(NodeCount(bt), c.nodes);
    EXPECT_EQ(LeafCount(bt), c.leaves);
    /* Nothing is held beyond the nodes reachable from the root. */
    EXPECT_EQ(built, c.nodes);

    DestroyBTree(bt);
    EXPECT_EQ(bt, nullptr);
    EXPECT_EQ(TrackedLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tree, Notation, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

TEST(CreateBTree, ReleasesEverySubtreeItDisplaces)
{
    TreeNode *bt = nullptr;

    StartTracking();
    CreateBTree(bt, "A(B(C(D))E,F(G),H)");
    StopTracking();

    /* E took the place of B, C and D; H that of F and G. */
    EXPECT_EQ(TrackedMade(), 8);
    EXPECT_EQ(TrackedLive(), 3);
    EXPECT_EQ(Shape(bt), "A(E,H)");
    DestroyBTree(bt);
    EXPECT_EQ(TrackedLive(), 0);
}

TEST(CreateBTree, FailedAllocationLeavesNothingBehind)
{
    for (int fail = 0; fail < 6; fail++) {
        SCOPED_TRACE(fail);
        TreeNode *bt = nullptr;

        StartTracking(fail);
        CreateBTree(bt, "A(B(D,E),C(F))");
        StopTracking();

        EXPECT_EQ(bt, nullptr);
        EXPECT_EQ(TrackedMade(), fail + 1);
        EXPECT_EQ(TrackedLive(), 0);
    }
}

TEST(CreateBTree, StartsFromAnEmptyHandle)
{
    TreeNode stale = {'S', nullptr, nullptr};
    TreeNode *bt = &stale;

    CreateBTree(bt, "");
    EXPECT_EQ(bt, nullptr);
}

TEST(DestroyBTree, LeavesAnEmptyHandleAlone)
{
    TreeNode *bt = nullptr;

    StartTracking();
    DestroyBTree(bt);
    StopTracking();
    EXPECT_EQ(bt, nullptr);
    EXPECT_EQ(TrackedMade(), 0);
}

} // namespace
