/* btree_bench.cpp - what the tree core costs, and what it costs beyond the
 * least its design allows.
 *
 * Building a tree must allocate one node per value and tearing it down must
 * release them one by one, children first. So each build-and-teardown row is
 * set against that floor: the same number of nodes allocated in the order the
 * builder allocates them (pre-order) and released in the order the teardown
 * releases them (post-order), with no parsing and no walking. The counters:
 *
 *   ns_per_node        build and teardown, per node
 *   floor_ns_per_node  the floor, per node
 *   x_floor            build and teardown time over floor time
 *   x_plain_new        the same over a floor that allocates with plain new
 *
 * The builder allocates with new (std::nothrow), since a failed allocation
 * must end the build rather than throw; the floor does the same, and
 * x_plain_new shows what that form costs over the plain one.
 *
 * The walks print one byte per node through printf; they run with standard
 * output sent to the null device, so that what is timed is the program's side
 * of printing, not a terminal's.
 *
 * Inputs: the README's example line, a line of 99 bytes (the most the program
 * reads), and complete trees of 2^10 to 2^17 nodes. A complete tree of 2^17
 * nodes nests only 17 deep, well inside the builder's limit of 100. */

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
static int OpenNullDevice()
{
    return _open("NUL", _O_WRONLY);
}
#else
#include <fcntl.h>
#include <unistd.h>
static int OpenNullDevice()
{
    return open("/dev/null", O_WRONLY);
}
#endif

#include <btree/binary_tree.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Input {
    std::string name; /* the row's suffix */
    std::string line; /* the bracket notation */
    int nodes;        /* how many nodes it builds */
};

/* Appends the subtree rooted at heap index 'i' of a complete tree of 'n'
 * nodes: node i has children 2i+1 and 2i+2 where those are below n. Values
 * cycle through the letters so that every byte of the line is a plain value. */
void AppendComplete(std::string &out, int i, int n)
{
    out += static_cast<char>('A' + i % 26);
    const int l = 2 * i + 1;
    const int r = 2 * i + 2;
    if (l >= n)
        return;
    out += '(';
    AppendComplete(out, l, n);
    if (r < n) {
        out += ',';
        AppendComplete(out, r, n);
    }
    out += ')';
}

std::string Complete(int n)
{
    std::string s;
    AppendComplete(s, 0, n);
    return s;
}

std::vector<Input> Inputs()
{
    std::vector<Input> in;
    in.push_back({"example", "A(B(D,E),C(F))", 6});
    /* The largest complete tree whose line fits in the 99 bytes btree reads. */
    int n = 1;
    while (Complete(n + 1).size() <= 99)
        n++;
    in.push_back({"line" + std::to_string(Complete(n).size()), Complete(n), n});
    for (int k = 10; k <= 17; k++)
        in.push_back({"full_2^" + std::to_string(k), Complete(1 << k), 1 << k});
    return in;
}

/* The teardown's release order, as positions in the builder's allocation
 * order: entry i is the pre-order rank of the i-th node in post-order. */
std::vector<int> ReleaseOrder(const std::string &line)
{
    TreeNode *bt = nullptr;
    CreateBTree(bt, line.c_str());
    std::unordered_map<const TreeNode *, int> rank;
    std::vector<int> order;
    struct Walk {
        static void Pre(const TreeNode *t, std::unordered_map<const TreeNode *, int> &r)
        {
            if (t == nullptr)
                return;
            int next = static_cast<int>(r.size());
            r[t] = next;
            Pre(t->lchild, r);
            Pre(t->rchild, r);
        }
        static void Post(const TreeNode *t, const std::unordered_map<const TreeNode *, int> &r,
                         std::vector<int> &o)
        {
            if (t == nullptr)
                return;
            Post(t->lchild, r, o);
            Post(t->rchild, r, o);
            o.push_back(r.at(t));
        }
    };
    Walk::Pre(bt, rank);
    Walk::Post(bt, rank, order);
    DestroyBTree(bt);
    return order;
}

/* The floor, 'rounds' times: allocates one node per value in the builder's
 * order and releases them in the teardown's order. 'Nothrow' picks the form
 * of new: the builder's own, which must not throw, or the plain one, which in
 * libstdc++ is one call shorter. Returns the time taken. */
template <bool Nothrow>
double FloorSeconds(const std::vector<int> &release, std::vector<TreeNode *> &slots,
                    benchmark::IterationCount rounds)
{
    const std::size_t n = release.size();
    Clock::time_point start = Clock::now();
    for (benchmark::IterationCount round = 0; round < rounds; round++) {
        for (std::size_t i = 0; i < n; i++) {
            if constexpr (Nothrow)
                slots[i] = new (std::nothrow) TreeNode;
            else
                slots[i] = new TreeNode;
        }
        benchmark::ClobberMemory();
        for (int i : release)
            delete slots[static_cast<std::size_t>(i)];
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/* Build and teardown of 'line', 'rounds' times. Returns the time taken. */
double OwnSeconds(const char *line, benchmark::IterationCount rounds)
{
    Clock::time_point start = Clock::now();
    for (benchmark::IterationCount round = 0; round < rounds; round++) {
        TreeNode *bt = nullptr;
        CreateBTree(bt, line);
        benchmark::DoNotOptimize(bt);
        DestroyBTree(bt);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/* The row's time is the framework's mean. The comparison with the floors is
 * made apart from it, on as many rounds again for each, in batches that
 * alternate between them, and from the fastest batch of each: other work on the
 * machine then slows a batch of either kind alike, and a batch it interrupts
 * does not count. */
void BuildTeardown(benchmark::State &state, const Input &input)
{
    const std::vector<int> release = ReleaseOrder(input.line);
    std::vector<TreeNode *> slots(release.size());
    const char *line = input.line.c_str();

    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
        TreeNode *bt = nullptr;
        CreateBTree(bt, line);
        benchmark::DoNotOptimize(bt);
        DestroyBTree(bt);
    }

    const int batches = 16;
    benchmark::IterationCount rounds = state.iterations() / batches;
    if (rounds < 1)
        rounds = 1;
    double own = 0;
    double floor = 0;
    double plain = 0;
    for (int b = 0; b < batches; b++) {
        double f = FloorSeconds<true>(release, slots, rounds);
        double o = OwnSeconds(line, rounds);
        double p = FloorSeconds<false>(release, slots, rounds);
        floor = b == 0 || f < floor ? f : floor;
        own = b == 0 || o < own ? o : own;
        plain = b == 0 || p < plain ? p : plain;
    }

    double nodes = static_cast<double>(rounds) * input.nodes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input.line.size()));
    state.counters["ns_per_node"] = own * 1e9 / nodes;
    state.counters["floor_ns_per_node"] = floor * 1e9 / nodes;
    state.counters["x_floor"] = own / floor;
    state.counters["x_plain_new"] = own / plain;
}

/* Sends the C library's standard output to the null device while it lives.
 * The descriptor is switched under the stream, so the stream keeps the
 * buffering it was opened with, as in a run of btree; the benchmark's own
 * report, written between rows, still reaches the real standard output. */
class NullStdout {
  public:
    NullStdout()
    {
        fflush(stdout);
        saved_ = dup(1);
        int null = OpenNullDevice();
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~NullStdout()
    {
        fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }
    NullStdout(const NullStdout &) = delete;
    NullStdout &operator=(const NullStdout &) = delete;

  private:
    int saved_;
};

template <typename Fn> void OnTree(benchmark::State &state, const Input &input, Fn run)
{
    TreeNode *bt = nullptr;
    CreateBTree(bt, input.line.c_str());
    Clock::time_point start = Clock::now();
    for (auto _ : state)
        run(bt);
    double own = std::chrono::duration<double>(Clock::now() - start).count();
    DestroyBTree(bt);
    state.counters["ns_per_node"] =
        own * 1e9 / (static_cast<double>(state.iterations()) * input.nodes);
}

void Walk(benchmark::State &state, const Input &input, void (*walk)(TreeNode *))
{
    NullStdout quiet;
    OnTree(state, input, walk);
    /* One byte printed per node. */
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input.nodes);
}

void Measure(benchmark::State &state, const Input &input, int (*measure)(TreeNode *))
{
    OnTree(state, input, [measure](TreeNode *bt) { benchmark::DoNotOptimize(measure(bt)); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(input.line.size()));
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<Input> inputs = Inputs();
    struct WalkFn {
        const char *name;
        void (*fn)(TreeNode *);
    };
    struct MeasureFn {
        const char *name;
        int (*fn)(TreeNode *);
    };
    const WalkFn walks[] = {{"PreOrder", PreOrder}, {"InOrder", InOrder}, {"PostOrder", PostOrder}};
    const MeasureFn measures[] = {
        {"BTHeight", BTHeight}, {"NodeCount", NodeCount}, {"LeafCount", LeafCount}};

    for (const Input &in : inputs) {
        /* Every per-node figure divides by this count. */
        if (ReleaseOrder(in.line).size() != static_cast<size_t>(in.nodes)) {
            fprintf(stderr, "btree_bench: %s does not build %d nodes\n", in.name.c_str(), in.nodes);
            return 1;
        }
    }
    for (const Input &in : inputs)
        benchmark::RegisterBenchmark(("BuildTeardown/" + in.name).c_str(), BuildTeardown, in);
    for (const MeasureFn &m : measures)
        for (const Input &in : inputs)
            benchmark::RegisterBenchmark((std::string(m.name) + "/" + in.name).c_str(), Measure, in,
                                         m.fn);
    for (const WalkFn &w : walks)
        for (const Input &in : inputs)
            benchmark::RegisterBenchmark((std::string(w.name) + "/" + in.name).c_str(), Walk, in,
                                         w.fn);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
