// The data files at the size of a large Favorites folder: 100,000 nodes in the snapshot,
// 100,000 remembered results in the status file and in memory, 100,000 reasons in the reasons
// file.
#include "datafiles/ReasonsFile.h"
#include "datafiles/StatusFile.h"
#include "datafiles/TreeSnapshot.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times saving and loading of three files, plus in-memory look-ups, on synthetic data of fixed
// size. Each benchmark prepares its data before the timed loop, so the loop covers little but the
// call being measured. Those that touch the disk write into a TScratch folder of their own, so
// none depends on a file left by another. The load benchmarks first save the file they then read,
// which makes them rely on the matching save function.
constexpr int NodeCount = 100000;

// A private folder for the files, removed at the end.
class TScratch {
public:
    TScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mosswick-bench-XXXXXX");
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and the path is usable only after the call. Without a folder there is nothing to
        // measure, so the process stops here.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        FPath = pattern;
    }
    ~TScratch() { std::filesystem::remove_all(FPath); }
    std::string File(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

// Root, 500 folders of 199 links each: 100,001 nodes.
void BuildTree(TMSTreeNodes& Items) {
    TMSTreeNode* root = Items.Add(nullptr, "/home/someone/Favorites");
    root->SetImageIndex(5);
    root->SetSelectedIndex(6);
    for (int f = 0; f < 500; ++f) {
        TMSTreeNode* folder = Items.AddChild(root, "Folder number " + std::to_string(f));
        folder->SetImageIndex(5);
        folder->SetSelectedIndex(6);
        for (int l = 0; l < 199; ++l) {
            TMSTreeNode* link = Items.AddChild(folder, "A bookmarked page " + std::to_string(l));
            // The remainder makes neighbouring links differ: links 0 to 3 get images 0 to 3, and
            // link 4 starts again at 0.
            link->SetImageIndex(l % 4);
            link->SetSelectedIndex(l % 4);
        }
    }
}

// Dividing by 200 spreads the keys over 500 folders, while the page number runs on across them, so
// no key repeats: 250 gives folder 1, page 250. The tree from BuildTree restarts its page numbers
// in each folder, so these keys don't match its links.
std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < NodeCount; ++i)
        keys.push_back("\\Folder number " + std::to_string(i / 200) + "\\A bookmarked page " +
                       std::to_string(i) + ".url");
    return keys;
}

void BM_SnapshotSave(benchmark::State& State) {
    TScratch scratch;
    TMSTreeNodes items;
    BuildTree(items);
    for (auto _ : State)
        SaveSnapshotFile(items, scratch.File("mosswick_sv.txt"));
    State.counters["nodes"] = items.Count();
}

void BM_SnapshotLoad(benchmark::State& State) {
    TScratch scratch;
    {
        TMSTreeNodes items;
        BuildTree(items);
        SaveSnapshotFile(items, scratch.File("mosswick_sv.txt"));
    }
    // This tree outlives the iterations: from the second one on, each load starts with the nodes
    // the previous load left.
    TMSTreeNodes items;
    TMSTreeNode* root = nullptr;
    for (auto _ : State)
        LoadSnapshotFile(items, scratch.File("mosswick_sv.txt"), root);
    State.counters["nodes"] = items.Count();
}

void BM_StatusSave(benchmark::State& State) {
    TScratch scratch;
    TCheckResults results;
    for (const auto& key : Keys())
        results.Record(key, 1);
    for (auto _ : State)
        SaveCheckResults(results, scratch.File("mosswick_st.txt"));
}

void BM_StatusLoad(benchmark::State& State) {
    TScratch scratch;
    {
        TCheckResults results;
        for (const auto& key : Keys())
            results.Record(key, 2);
        SaveCheckResults(results, scratch.File("mosswick_st.txt"));
    }
    for (auto _ : State) {
        // A new object per iteration makes every load start empty; creating and destroying it is
        // part of the measured time.
        TCheckResults results;
        LoadCheckResults(results, scratch.File("mosswick_st.txt"));
        benchmark::DoNotOptimize(results.Count());
    }
}

void BM_CheckResultsLookUps(benchmark::State& State) {
    const auto keys = Keys();
    TCheckResults results;
    for (const auto& key : keys)
        results.Record(key, 1);
    for (auto _ : State) {
        int found = 0;
        // Every key looked up was recorded above, so this measures hits only, in the order of
        // recording.
        for (const auto& key : keys)
            found += results.LookUp(key).has_value();
        benchmark::DoNotOptimize(found);
    }
}

// A reason as a redirected, retried check leaves it: every field in use.
TCheckReasons ManyReasons() {
    TCheckReasons reasons;
    TCheckReason reason;
    reason.Kind = TReasonKind::rkWebStatus;
    reason.Status = 404;
    reason.Phrase = "Not Found";
    reason.RedirectStatuses = {301, 302};
    reason.Retried = true;
    reason.CheckedAt = 1733000000;
    for (const auto& key : Keys()) {
        // The last 12 characters keep the page number whole, since the longest ending,
        // "99999.url", takes 9. Only this field changes between entries.
        reason.FinalUrl = "https://example.org/moved/" + key.substr(key.size() - 12);
        reasons.Record(key, reason);
    }
    return reasons;
}

void BM_ReasonsSave(benchmark::State& State) {
    TScratch scratch;
    const TCheckReasons reasons = ManyReasons();
    for (auto _ : State)
        SaveReasonsFile(reasons, scratch.File("mosswick_rs.txt"));
    State.counters["entries"] = reasons.Count();
}

void BM_ReasonsLoad(benchmark::State& State) {
    TScratch scratch;
    // The temporary set of reasons is gone once this statement ends, before timing starts.
    SaveReasonsFile(ManyReasons(), scratch.File("mosswick_rs.txt"));
    for (auto _ : State) {
        TCheckReasons reasons;
        LoadReasonsFile(reasons, scratch.File("mosswick_rs.txt"));
        benchmark::DoNotOptimize(reasons.Count());
    }
}

} // namespace

BENCHMARK(BM_SnapshotSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckResultsLookUps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReasonsSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReasonsLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
