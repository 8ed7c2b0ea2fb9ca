// Building and walking a 100,000-node tree: by index (as the program's loops do) and by
// GetNext. Ten levels, fan-out mixed from one to twelve children.
#include "treeview/MSTreeNode.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kNodes = 100000;

// Depth-first build with fan-outs that vary by level and position, stopping at kNodes.
void BuildTree(TMSTreeNodes& Items) {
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
            TMSTreeNode* child = Items.AddChild(frame.Node, "node " + std::to_string(made));
            if (frame.Level < 9)
                pending.push_back({child, frame.Level + 1});
        }
    }
    // Whatever the fan-out left over goes flat under the root.
    while (made < kNodes) {
        Items.AddChild(root, "extra");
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

} // namespace

BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkByIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkByGetNext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
