// Building and walking a 100,000-node tree: by index (as the program's loops do) and by
// GetNext. Ten levels, fan-out mixed from one to twelve children. BM_MemoryPerNode measures what
// such a tree holds per node, with names of 10 to 30 characters (20 on average).
#include "treeview/MSTreeNode.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int kNodes = 100000;

// "node N", or with LongNames a name of 10 to 30 characters, 20 on average, as bookmarks have.
std::string NodeName(int Index, bool LongNames) {
    std::string name = "node " + std::to_string(Index);
    if (LongNames) {
        name += " of some bookmarked page";
        name.resize(10 + static_cast<std::size_t>(Index) % 21);
    }
    return name;
}

// Depth-first build with fan-outs that vary by level and position, stopping at kNodes.
void BuildTree(TMSTreeNodes& Items, bool LongNames = false) {
    struct Frame {
        TMSTreeNode* Node;
        int Level;
    };
    std::vector<Frame> pending;
    TMSTreeNode* root = Items.Add(nullptr, "root");
    pending.push_back({root, 0});
    int made = 1;
    while (!pending.empty() && made < kNodes) {
        const Frame frame = pending.back();
        pending.pop_back();
        const int fanOut = 1 + (frame.Level * 7 + made) % 12;
        for (int i = 0; i < fanOut && made < kNodes; ++i, ++made) {
            TMSTreeNode* child = Items.AddChild(frame.Node, NodeName(made, LongNames));
            if (frame.Level < 9)
                pending.push_back({child, frame.Level + 1});
        }
    }
    // Whatever the fan-out left over goes flat under the root.
    while (made < kNodes) {
        Items.AddChild(root, NodeName(made, LongNames));
        ++made;
    }
}

void BM_Build(benchmark::State& state) {
    for (auto _ : state) {
        TMSTreeNodes items;
        BuildTree(items);
        benchmark::DoNotOptimize(items.Count());
        state.PauseTiming();
        items.Clear();
        state.ResumeTiming();
    }
}

void BM_WalkByIndex(benchmark::State& state) {
    TMSTreeNodes items;
    BuildTree(items);
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < items.Count(); ++i)
            sum += items[i]->AbsoluteIndex();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_WalkByGetNext(benchmark::State& state) {
    TMSTreeNodes items;
    BuildTree(items);
    for (auto _ : state) {
        int count = 0;
        for (TMSTreeNode* node = items.GetFirstNode(); node; node = node->GetNext())
            ++count;
        benchmark::DoNotOptimize(count);
    }
}

void BM_Clear(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TMSTreeNodes items;
        BuildTree(items);
        state.ResumeTiming();
        items.Clear();
    }
}

// Bytes the process holds in use (heap) and in memory (resident pages).
struct TMemory {
    double Heap = 0;
    double Resident = 0;
};

TMemory MemoryNow() {
    TMemory memory;
    memory.Heap = static_cast<double>(mallinfo2().uordblks);
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    memory.Resident = static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
    return memory;
}

// Run first, on a fresh heap, so that the resident growth is the tree's own.
void BM_MemoryPerNode(benchmark::State& state) {
    TMemory used;
    int nodes = 0;
    for (auto _ : state) {
        const TMemory before = MemoryNow();
        TMSTreeNodes items;
        BuildTree(items, true);
        const TMemory after = MemoryNow();
        used.Heap = after.Heap - before.Heap;
        used.Resident = after.Resident - before.Resident;
        nodes = items.Count();
    }
    state.counters["heap_per_node"] = used.Heap / nodes;
    state.counters["resident_per_node"] = used.Resident / nodes;
}

} // namespace

BENCHMARK(BM_MemoryPerNode)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkByIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkByGetNext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
