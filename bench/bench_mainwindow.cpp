// The main window over a large Favorites folder: 1,000 top-level folders of 100 shortcuts each
// (100,000 files). Figures for
// - the start from a 101,001-node snapshot and a 100,000-entry status file to the first paint
//   (/1), beside the start from a two-node snapshot without a status file (/0) over the same
//   folder; heap_per_node is what the window holds more than before, per node of its tree;
// - a refresh, which lists the top level and counts every file, beside `find -type f | wc -l`
//   over the same folder in the same run (the counter "ratio" is refresh / find);
// - expanding one unlisted folder of the 101,001-node tree, the put-back walk included, with
//   the 100,000 remembered results (/1) and, to tell the walk from the look-ups, without any
//   (/0).
// Runs on the offscreen platform with private HOME and XDG folders.
#include "app/MainWindow.h"
#include "bench/WindowBenchMain.h"
#include "datafiles/StatusFile.h"
#include "datafiles/TreeSnapshot.h"
#include "tests/app/WindowParts.h"
#include "tests/support/FavoritesRegistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using mosswick::test::ButtonOf;
using mosswick::test::TreeOf;

namespace {

constexpr int kFolders = 1000;
constexpr int kLinksPerFolder = 100;

std::string FolderName(int Index) {
    char name[32];
    std::snprintf(name, sizeof name, "Folder %04d", Index);
    return name;
}

std::string LinkName(int Index) {
    char name[32];
    std::snprintf(name, sizeof name, "Link %02d", Index);
    return name;
}

// The shared set-up, made once: the folder, the registry entry and the two data folders.
struct TBenchWorld {
    QTemporaryDir Root;
    std::string Favorites;
    std::string WithSnapshot;  // data folder holding both data files
    std::string SmallSnapshot; // data folder holding a two-node snapshot only
    std::string Empty;         // data folder without data files

    TBenchWorld() {
        const std::string root = Root.path().toStdString();
        Favorites = root + "/Favorites";
        WithSnapshot = root + "/with-snapshot";
        SmallSnapshot = root + "/small-snapshot";
        Empty = root + "/empty";
        for (const std::string& folder : {Favorites, WithSnapshot, SmallSnapshot, Empty})
            std::filesystem::create_directories(folder);

        mosswick::test::WriteFavoritesRegistry(Favorites);

        TMSTreeNodes items;
        TCheckResults results;
        TMSTreeNode* top = items.Add(nullptr, Favorites);
        top->SetImageIndex(5);
        top->SetSelectedIndex(6);
        {
            TMSTreeNodes small;
            TMSTreeNode* smallTop = small.Add(nullptr, Favorites);
            smallTop->SetImageIndex(5);
            smallTop->SetSelectedIndex(6);
            TMSTreeNode* folder = small.AddChild(smallTop, FolderName(0));
            folder->SetImageIndex(5);
            folder->SetSelectedIndex(6);
            SaveSnapshotFile(small, SmallSnapshot + "/" + SnapshotFileName);
        }
        const std::string shortcut = "[InternetShortcut]\r\nURL=http://example.org/\r\n";
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = FolderName(f);
            ::mkdir((Favorites + "/" + folder).c_str(), 0755);
            TMSTreeNode* node = items.AddChild(top, folder);
            node->SetImageIndex(5);
            node->SetSelectedIndex(6);
            for (int l = 0; l < kLinksPerFolder; ++l) {
                const std::string link = LinkName(l);
                const std::string path = Favorites + "/" + folder + "/" + link + ".url";
                const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (file >= 0) {
                    (void)!::write(file, shortcut.data(), shortcut.size());
                    ::close(file);
                }
                const int verdict = 1 + (f + l) % 3;
                TMSTreeNode* child = items.AddChild(node, link);
                child->SetImageIndex(verdict);
                child->SetSelectedIndex(verdict);
                results.Record("\\" + folder + "\\" + link + ".url", verdict);
            }
        }
        SaveSnapshotFile(items, WithSnapshot + "/" + SnapshotFileName);
        SaveCheckResults(results, WithSnapshot + "/" + StatusFileName);
    }
};

TBenchWorld& World() {
    static TBenchWorld world;
    return world;
}

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration Span) {
    return std::chrono::duration<double>(Span).count();
}

double HeapInUse() {
    return static_cast<double>(mallinfo2().uordblks);
}

void BM_StartFromDataFiles(benchmark::State& State) {
    TBenchWorld& world = World();
    const std::string& data = State.range(0) == 1 ? world.WithSnapshot : world.SmallSnapshot;
    double heap = 0;
    int nodes = 0;
    for (auto _ : State) {
        const double before = HeapInUse();
        auto form = std::make_unique<TMainWindow>(nullptr, data);
        form->show();
        form->repaint(); // the first paint of the whole window
        nodes = TreeOf(*form)->Items().Count();
        State.PauseTiming();
        heap = HeapInUse() - before;
        form.reset(); // gone without the close: nothing is written
        State.ResumeTiming();
    }
    State.counters["nodes"] = nodes;
    State.counters["heap_per_node"] = heap / nodes;
}

void BM_RefreshBesideFind(benchmark::State& State) {
    TBenchWorld& world = World();
    TMainWindow form(nullptr, world.Empty);
    form.show(); // the first show lists the folder once already
    const std::string find = "find '" + world.Favorites + "' -type f | wc -l > /dev/null";
    double refreshTotal = 0;
    double findTotal = 0;
    for (auto _ : State) {
        const auto start = TClock::now();
        ButtonOf(form, "refresh")->click();
        form.Store().Counter().Wait(std::chrono::minutes(1)); // the title's count, however long
        form.repaint();
        const auto refreshed = TClock::now();
        if (std::system(find.c_str()) != 0)
            State.SkipWithError("find failed");
        const auto found = TClock::now();
        refreshTotal += Seconds(refreshed - start);
        findTotal += Seconds(found - refreshed);
        State.SetIterationTime(Seconds(refreshed - start));
    }
    State.counters["find_ms"] = 1000 * findTotal / static_cast<double>(State.iterations());
    State.counters["ratio"] = refreshTotal / findTotal;
    State.counters["items"] = form.Store().CountItems();
}

void BM_ExpandOneFolder(benchmark::State& State) {
    TBenchWorld& world = World();
    TMainWindow form(nullptr, world.WithSnapshot);
    form.show();
    TMSTreeNodes& items = TreeOf(form)->Items();
    TMSTreeNode* folder = form.Store().RootNode()->Item(kFolders / 2);
    if (State.range(0) == 0)
        form.Store().CheckResults().Clear();
    for (auto _ : State) {
        State.PauseTiming();
        // Back to "not listed": one placeholder child, collapsed.
        folder->Collapse(false);
        while (TMSTreeNode* child = folder->GetLastChild())
            child->Delete();
        items.AddChild(folder, PlaceholderText);
        form.repaint();
        State.ResumeTiming();

        folder->Expand(false);
        TreeOf(form)->viewport()->repaint();
    }
    State.counters["nodes"] = items.Count();
}

} // namespace

BENCHMARK(BM_StartFromDataFiles)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(1)->Arg(0);
BENCHMARK(BM_RefreshBesideFind)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ExpandOneFolder)->Unit(benchmark::kMillisecond)->Iterations(20)->Arg(1)->Arg(0);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, [] { World(); });
}
