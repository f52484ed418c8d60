/* binary_tree_test.cpp - the tree core: what each notation builds, what the
 * walks print and count, and that every node is released, all of it on a
 * small stack. */

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#ifdef _MSC_VER
#include <intrin.h>
#define NOINLINE __declspec(noinline)
#define FRAME_ADDRESS() _AddressOfReturnAddress()
#else
#define NOINLINE __attribute__((noinline))
#define FRAME_ADDRESS() __builtin_frame_address(0)
#endif

#include <btree/binary_tree.h>
#include <gtest/gtest.h>

#include "alloc_probe.h"
#include "tree_shape.h"

namespace {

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
    int fail_at = -1; /* the allocation made to fail, or -1 for none */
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

/* The shape of a chain: values[0] at the root, each later value the left (or
 * right) child of the one before. */
std::string ChainShape(const std::string &values, bool left)
{
    if (values.size() == 1)
        return values;
    const std::string below = ChainShape(values.substr(1), left);
    return values.substr(0, 1) + (left ? "(" + below + ",)" : "(," + below + ")");
}

/* 'text' written 'times' times over. */
std::string Repeat(const std::string &text, int times)
{
    std::string s;
    s.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; i++)
        s += text;
    return s;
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
    {"RightChildAboveTwoLeaves", "A(,B(C,D))", "A(,B(C,D))", "ABCD", "ACBD", "CDBA", 3, 4, 2},
    {"UnclosedParenthesis", "A(B", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"OpenPushesLatestNode", "A(B)(C)", "A(B(C,),)", "ABC", "CBA", "CBA", 3, 3, 1},
    {"SecondRightReplaces", "A(B,C,D)", "A(B,D)", "ABD", "BAD", "BDA", 2, 3, 2},
    {"ValueAfterCloseKeepsLeftSide", "A(B(C)D)", "A(D,)", "AD", "DA", "DA", 2, 2, 1},
    {"ValueAfterCloseKeepsRightSide", "A(B(,C)D)", "A(B(,C),D)", "ABCD", "BCAD", "CBDA", 3, 4, 2},
    /* E takes the place of B, C and D, H that of F and G; the displaced
     * nodes are released at once, so only the three left are held. */
    {"DisplacedSubtreesReleased", "A(B(C(D))E,F(G),H)", "A(E,H)", "AEH", "EAH", "EHA", 2, 3, 2},
    {"SurplusClose", "A(B))", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"HighBytes", "\xB5(\xC4,\xFF)", "\xB5(\xC4,\xFF)", "\xB5\xC4\xFF", "\xC4\xB5\xFF",
     "\xC4\xFF\xB5", 2, 3, 2},
    /* Outside the notation: nothing is attached to a missing parent. */
    {"SecondValueBeforeOpen", "AB", "A", "A", "A", "A", 1, 1, 1},
    {"SkippedValueMakesNoNode", "AB(C)", "A(C,)", "AC", "CA", "CA", 2, 2, 1},
    {"ValueAfterRootCloses", "A(B)C", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"BlankAfterTree", "A(B) ", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    {"OpenBeforeFirstValue", "(A,B)", "A", "A", "A", "A", 1, 1, 1},
    {"CloseBeforeAnything", ")A(B)", "A(B,)", "AB", "BA", "BA", 2, 2, 1},
    /* The "(" after the surplus ")" still opens B, the node made last; had
     * those ")" taken the stack below empty, it would hold no node. */
    {"OpenAfterSurplusCloses", "A(B)))(C)", "A(B(C,),)", "ABC", "CBA", "CBA", 3, 3, 1},
    {"OnlyPunctuation", "(,)", "", "", "", "", 0, 0, 0},
    /* Nesting: 100 open parentheses fit; the 101st ends the build, so the "b"
     * after it is never read (were the "(" only skipped, "b" would replace the
     * innermost "a"). */
    {"DeepestNesting", LeftChain(100), ChainShape(A101, true), A101, A101, A101, 101, 101, 1},
    {"TooDeepNesting", LeftChain(100) + "(b", ChainShape(A101, true), A101, A101, A101, 101, 101,
     1},
};

/* Long strings. A node 1500 deep is the deepest the builder makes: a value
 * deeper still ends the build, however long the string goes on. Without that
 * bound each of these would leave or release a tree over half a million high,
 * and the recursion over it would overflow any thread's stack. */
const std::string Ab1499 = "A" + std::string(1499, 'B');
const std::string B1499a = std::string(1499, 'B') + "A";
const std::string Abc1498 = "AB" + std::string(1498, 'C');
const std::string C1498ba = std::string(1498, 'C') + "BA";
const std::string D1498 = std::string(1498, 'D');

const Case LongCases[] = {
    {"LeftChainPastTheBound", "A" + Repeat("(B)", 600000), ChainShape(Ab1499, true), Ab1499, B1499a,
     B1499a, 1500, 1500, 1},
    {"RightChainPastTheBound", "A" + Repeat("(,B)", 600000), ChainShape(Ab1499, false), Ab1499,
     Ab1499, B1499a, 1500, 1500, 1},
    /* The build ends inside the chain, so D never takes B's place; were the
     * too-deep values only skipped, D would, and the tree would be A(D). */
    {"DisplacedChainPastTheBound", "A(B" + Repeat("(C)", 600000) + "D", ChainShape(Abc1498, true),
     Abc1498, C1498ba, C1498ba, 1500, 1500, 1},
    /* A node's depth is its parent's plus one, whichever node was made
     * before it: C, made after its sibling B, is at depth 2 too, so the chain
     * below it reaches depth 1500 exactly and is whole. */
    {"SiblingBeforeTheDeepestChain", "A(B,C" + Repeat("(D)", 1498),
     "A(B," + ChainShape("C" + D1498, true) + ")", "ABC" + D1498, "BA" + D1498 + "C",
     "B" + D1498 + "CA", 1500, 1501, 2},
    /* D displaces the deepest chain the builder makes, 1499 high below A. */
    {"DeepestChainDisplaced", "A(B" + Repeat("(C)", 1498) + "D", "A(D,)", "AD", "DA", "DA", 2, 2,
     1},
    /* The last node cannot be allocated: the chain above it is released. */
    {"FailedAllocationAtTheBound", "A" + Repeat("(B)", 1499), "", "", "", "", 0, 0, 0, 1499},
};

/* The lowest address the running thread's stack may grow down to; 0 where
 * it cannot be read. */
std::uintptr_t StackLimit()
{
#if defined(_WIN32)
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return low;
#elif defined(__APPLE__)
    pthread_t self = pthread_self();
    return reinterpret_cast<std::uintptr_t>(pthread_get_stackaddr_np(self)) -
           pthread_get_stacksize_np(self);
#else
    pthread_attr_t attr;
    void *low = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
    return reinterpret_cast<std::uintptr_t>(low);
#endif
}

/* The bytes of stack left below the caller's frame; 0 where they cannot be
 * told. The frame's address is taken, not a local's, as AddressSanitizer may
 * keep locals off the stack; a call of its own gives this its own frame. */
NOINLINE std::size_t StackRoom()
{
    const std::uintptr_t limit = StackLimit();
    const auto here = reinterpret_cast<std::uintptr_t>(FRAME_ADDRESS());
    return limit == 0 || here < limit ? 0 : here - limit;
}

/* What a small-stack thread runs, the room it is to have, and the room it
 * had. */
struct SmallStackRun {
    std::function<void()> fn;
    std::size_t size;
    std::size_t room;
};

/* Runs r->fn with no more than r->size bytes of stack left: a thread given
 * more than asked for (wine makes every thread's stack at least 1 MiB) first
 * fills the excess with frames of its own. */
void RunInRoom(SmallStackRun *r)
{
    if (StackRoom() > r->size) {
        volatile char excess[4096];
        excess[0] = 0;
        RunInRoom(r);
        excess[1] = excess[0];
        return;
    }
    r->room = StackRoom();
    r->fn();
}

/* Runs 'fn' on a thread of its own with 256 KiB of stack, a quarter of what
 * a Windows program's main thread has, and waits for it to end. The room
 * 'fn' started with is checked: it shows that the stack could be measured
 * and that RunInRoom's fill brought a thread given more than asked for down
 * to 256 KiB, without which a recursion too deep for that could pass
 * unseen. */
void OnSmallStack(std::function<void()> fn)
{
    const std::size_t size = std::size_t{256} * 1024;
    SmallStackRun run = {std::move(fn), size, 0};
#ifdef _WIN32
    HANDLE thread = CreateThread(
        nullptr, size,
        [](LPVOID arg) -> DWORD {
            RunInRoom(static_cast<SmallStackRun *>(arg));
            return 0;
        },
        &run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_attr_t attr;
    pthread_t thread;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, size), 0);
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void *arg) -> void * {
                      RunInRoom(static_cast<SmallStackRun *>(arg));
                      return nullptr;
                  },
                  &run),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
#endif
    EXPECT_GT(run.room, 0U) << "the thread's stack cannot be measured here";
    EXPECT_LE(run.room, size) << "the thread has more stack than the " << size
                              << " bytes asked for";
}

/* What the walks and the measures gave on one tree. */
struct Report {
    std::string pre, in, post;
    int height, nodes, leaves;
};

class Notation : public testing::TestWithParam<Case> {};

/* The core runs on the small stack; the test's own recursive Shape does not. */
TEST_P(Notation, BuildsWalksAndReleases)
{
    const Case &c = GetParam();
    TreeNode *bt = nullptr;

    /* Only the build is tracked, not the making of the thread around it. */
    OnSmallStack([&] {
        StartTracking(c.fail_at);
        CreateBTree(bt, c.notation.c_str());
        StopTracking();
    });
    const int built = TrackedLive();
    EXPECT_EQ(Shape(bt), c.shape);

    Report r = {};
    OnSmallStack([&] {
        r = {Printed(PreOrder, bt), Printed(InOrder, bt), Printed(PostOrder, bt),
             BTHeight(bt),          NodeCount(bt),        LeafCount(bt)};
        DestroyBTree(bt);
    });
    EXPECT_EQ(r.pre, c.pre);
    EXPECT_EQ(r.in, c.in);
    EXPECT_EQ(r.post, c.post);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.nodes, c.nodes);
    EXPECT_EQ(r.leaves, c.leaves);
    /* Nothing is held beyond the nodes reachable from the root. */
    EXPECT_EQ(built, c.nodes);
    EXPECT_EQ(bt, nullptr);
    EXPECT_EQ(TrackedLive(), 0);
}

std::string CaseName(const testing::TestParamInfo<Case> &param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Tree, Notation, testing::ValuesIn(Cases), CaseName);
INSTANTIATE_TEST_SUITE_P(LongString, Notation, testing::ValuesIn(LongCases), CaseName);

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

    for (const char *str : {"", static_cast<const char *>(nullptr)}) {
        TreeNode *bt = &stale;
        CreateBTree(bt, str);
        EXPECT_EQ(bt, nullptr);
    }
}

} // namespace
