/* stack_depth.cpp - how much stack each recursive operation of the tree core
 * takes per level of the tree, in the build this program is compiled in.
 *
 * Each operation runs on a thread of its own. Before the call, the thread
 * paints the stack below its own frame with a pattern; after it, the lowest
 * word no longer holding the pattern is the deepest the call reached. That
 * high-water mark is taken on chains of heights 750 and 1500; their
 * difference over 750 is the cost of one level, free of what the thread, the
 * call and printf take once. Every operation is measured on a left and on a
 * right chain, since an optimiser can turn the call into one side into a loop;
 * the table shows the greater of the two.
 *
 *   stack_depth LABEL    prints one Markdown row: LABEL, the bytes per level
 *                        of each operation (an average: an optimiser may
 *                        inline a few levels of the recursion into one
 *                        frame), and the most any of them took at height
 *                        1500, in KiB
 *   stack_depth          the same row, labelled "this build"
 *
 * The walks print into a buffer that is never flushed while they run, so that
 * writing to the console does not add its own depth to some of them. */

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <btree/binary_tree.h>

#if defined(__GNUC__) || defined(__clang__)
#define NOINLINE __attribute__((noinline))
/* The paint and the scan read and write stack below the frame they run in,
 * which AddressSanitizer would take for an overflow. */
#define NOT_SANITIZED __attribute__((no_sanitize_address))
/* The frame itself: with AddressSanitizer a local may live on a heap-held
 * stand-in for the stack instead. */
#define FRAME() (static_cast<volatile char *>(__builtin_frame_address(0)))
#else
#include <intrin.h>
#define NOINLINE __declspec(noinline)
#define NOT_SANITIZED
#define FRAME() (static_cast<volatile char *>(_AddressOfReturnAddress()))
#endif

namespace {

/* The thread's stack, and how much of it below the probe's frame is painted:
 * far more than the deepest measurement takes, far less than the stack. */
const std::size_t ThreadStack = std::size_t{8} << 20;
const std::size_t Painted = std::size_t{4} << 20;
/* Left unpainted just below the probe's frame, for the calls it makes. */
const std::size_t Gap = 4096;
const std::uint64_t Pattern = 0x5a17c3e9d2b4f681U;

using Operation = void (*)(TreeNode *&bt);

struct Probe {
    Operation op;
    TreeNode *bt;
    std::size_t used; /* bytes from the probe's frame down to the deepest word written */
};

NOINLINE NOT_SANITIZED void Paint(volatile std::uint64_t *low, std::size_t words)
{
    for (std::size_t i = 0; i < words; i++)
        low[i] = Pattern;
}

NOINLINE NOT_SANITIZED std::size_t Untouched(const volatile std::uint64_t *low, std::size_t words)
{
    std::size_t i = 0;
    while (i < words && low[i] == Pattern)
        i++;
    return i;
}

/* Runs on the measuring thread: paints, calls, scans. */
NOINLINE void RunProbe(Probe *probe)
{
    const volatile char *const frame = FRAME();
    volatile char *low = FRAME() - Gap - Painted;
    low -= reinterpret_cast<std::uintptr_t>(low) % sizeof(std::uint64_t);
    const std::size_t words = Painted / sizeof(std::uint64_t);

    Paint(reinterpret_cast<volatile std::uint64_t *>(low), words);
    probe->op(probe->bt);
    const std::size_t clean = Untouched(reinterpret_cast<volatile std::uint64_t *>(low), words);
    probe->used = static_cast<std::size_t>(frame - (low + clean * sizeof(std::uint64_t)));
}

#ifdef _WIN32
DWORD WINAPI ThreadMain(LPVOID arg)
{
    RunProbe(static_cast<Probe *>(arg));
    return 0;
}

bool OnThread(Probe *probe)
{
    /* Without STACK_SIZE_PARAM_IS_A_RESERVATION the whole stack is committed,
     * so the paint never meets a guard page. */
    HANDLE thread = CreateThread(nullptr, ThreadStack, ThreadMain, probe, 0, nullptr);
    if (thread == nullptr)
        return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}
#else
void *ThreadMain(void *arg)
{
    RunProbe(static_cast<Probe *>(arg));
    return nullptr;
}

bool OnThread(Probe *probe)
{
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0)
        return false;
    bool ok = pthread_attr_setstacksize(&attr, ThreadStack) == 0 &&
              pthread_create(&thread, &attr, ThreadMain, probe) == 0;
    pthread_attr_destroy(&attr);
    if (ok)
        ok = pthread_join(thread, nullptr) == 0;
    return ok;
}
#endif

std::string Repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

/* A chain of 'height' nodes, each the left (or right) child of the one
 * above. */
std::string Chain(int height, bool left)
{
    return "A" + Repeat(left ? "(B)" : "(,B)", height - 1);
}

/* A tree of 'height' whose root's only subtree, a chain, is displaced by the
 * last value: the build releases a chain of height - 1 nodes. */
std::string Displacing(int height, bool left)
{
    return (left ? "A(B" : "A(,B") + Repeat(left ? "(C)" : "(,C)", height - 2) + "D";
}

void RunPreOrder(TreeNode *&bt)
{
    PreOrder(bt);
}
void RunInOrder(TreeNode *&bt)
{
    InOrder(bt);
}
void RunPostOrder(TreeNode *&bt)
{
    PostOrder(bt);
}

/* The measures' results go somewhere the optimiser cannot drop. */
volatile int Sink;

void RunBTHeight(TreeNode *&bt)
{
    Sink = BTHeight(bt);
}
void RunNodeCount(TreeNode *&bt)
{
    Sink = NodeCount(bt);
}
void RunLeafCount(TreeNode *&bt)
{
    Sink = LeafCount(bt);
}
void RunDestroyBTree(TreeNode *&bt)
{
    DestroyBTree(bt);
}

/* The release inside the build: 'bt' carries the notation to build, and the
 * tree built is released afterwards, off the measured thread. */
const char *Notation;
void RunCreateBTree(TreeNode *&bt)
{
    CreateBTree(bt, Notation);
}

struct Row {
    const char *name;
    Operation op;
    bool builds; /* the operation is the build itself */
};

const Row Rows[] = {
    {"BTHeight", RunBTHeight, false},         {"NodeCount", RunNodeCount, false},
    {"LeafCount", RunLeafCount, false},       {"PreOrder", RunPreOrder, false},
    {"InOrder", RunInOrder, false},           {"PostOrder", RunPostOrder, false},
    {"DestroyBTree", RunDestroyBTree, false}, {"release in CreateBTree", RunCreateBTree, true},
};

/* The high-water mark of one operation on one tree, or 0 on failure. */
std::size_t Measure(const Row &row, int height, bool left)
{
    const std::string chain = Chain(height, left);
    const std::string displacing = Displacing(height, left);
    TreeNode *bt = nullptr;

    if (row.builds)
        Notation = displacing.c_str();
    else
        CreateBTree(bt, chain.c_str());
    if (BTHeight(bt) != (row.builds ? 0 : height))
        return 0;
    Probe probe = {row.op, bt, 0};
    if (!OnThread(&probe))
        return 0;
    bt = probe.bt;
    /* What each operation leaves: the walks the chain, the teardown nothing,
     * the build A with D in the place of the released chain. */
    int left_height = height;
    if (row.builds)
        left_height = 2;
    else if (row.op == RunDestroyBTree)
        left_height = 0;
    const bool whole = BTHeight(bt) == left_height;
    DestroyBTree(bt);
    return whole ? probe.used : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *label = argc > 1 ? argv[1] : "this build";
    static char buffer[1 << 16];

    /* The walks print 1500 bytes at most: into the buffer, never flushed
     * during a measurement, and thrown away. */
#ifdef _WIN32
    if (std::freopen("NUL", "w", stdout) == nullptr)
        return 1;
#else
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
#endif
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    std::string line = std::string("| ") + label;
    std::size_t most = 0;
    const char *deepest = "";
    for (const Row &row : Rows) {
        double per_level = 0;
        for (bool left : {true, false}) {
            const std::size_t low = Measure(row, 750, left);
            const std::size_t high = Measure(row, 1500, left);
            std::fflush(stdout);
            if (low == 0 || high == 0 || high < low) {
                std::fprintf(stderr, "stack_depth: %s could not be measured\n", row.name);
                return 1;
            }
            const double level = static_cast<double>(high - low) / 750.0;
            if (level > per_level)
                per_level = level;
            if (high > most) {
                most = high;
                deepest = row.name;
            }
        }
        char cell[32];
        std::snprintf(cell, sizeof cell, " | %.1f", per_level);
        line += cell;
    }
    char total[64];
    std::snprintf(total, sizeof total, " | %.1f (%s) |", static_cast<double>(most) / 1024.0,
                  deepest);
    line += total;
    std::fprintf(stderr, "%s\n", line.c_str());
    return 0;
}
