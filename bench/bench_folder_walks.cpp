// The folder walks over 100,000 folders in ten levels, each folder holding one shortcut (four
// folders at the top, then three in each, breadth first until there are 100,000), beside
// `find -type f | wc -l` over the same folder in the same run. Figures for
// - the count of the title (CountItems), and
// - "Expand node full" from the top node through the main window (offscreen), which lists every
//   folder, opens it and lets the window redraw on the way.
// Each iteration runs find right after the walk; "find_ratio" is the walk's time over find's.
// ExpandFullNested: "Expand node full" from the top over 2,000 folders, each inside the one
// before (the deepest path near what the system takes as one path); "stall_ms" is the longest
// time the window's event loop went unserved during the walk (aim: under 100 ms, and the whole
// walk under 2 s, in the checked build too).
// ListLargeFolder: one folder of 10,000 or 100,000 shortcuts in mixed case, listed as a refresh
// lists it (read, sorted into listing order, added to the tree).
#include "app/MainWindow.h"
#include "bench/WindowBenchMain.h"
#include "favorites/TreeLoader.h"
#include "tests/app/WindowParts.h"
#include "tests/support/FavoritesRegistry.h"
#include "tests/support/FolderShapes.h"

#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using mosswick::test::ButtonOf;
using mosswick::test::EntryOf;
using mosswick::test::TreeOf;

namespace {

constexpr int kFolders = 100000;

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration Span) {
    return std::chrono::duration<double>(Span).count();
}

struct TBenchWorld {
    QTemporaryDir Root;
    std::string Favorites;
    std::string Data;
    int Levels = 0;

    TBenchWorld() {
        const std::string root = Root.path().toStdString();
        Favorites = root + "/Favorites";
        Data = root + "/data";
        std::filesystem::create_directories(Favorites);
        std::filesystem::create_directories(Data);
        mosswick::test::WriteFavoritesRegistry(Favorites);

        const std::string shortcut = "[InternetShortcut]\r\nURL=http://example.org/\r\n";
        struct TPending {
            std::string Path;
            int Level;
        };
        std::deque<TPending> pending{{Favorites, 0}};
        int made = 0;
        while (made < kFolders) {
            const TPending parent = pending.front();
            pending.pop_front();
            for (int i = 0; i < (parent.Level == 0 ? 4 : 3) && made < kFolders; ++i, ++made) {
                const std::string path = parent.Path + "/Folder " + std::to_string(i);
                ::mkdir(path.c_str(), 0755);
                const int file =
                    ::open((path + "/Link.url").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (file >= 0) {
                    (void)!::write(file, shortcut.data(), shortcut.size());
                    ::close(file);
                }
                pending.push_back({path, parent.Level + 1});
                Levels = std::max(Levels, parent.Level + 1);
            }
        }
        RunFind(); // the same warm caches for the first iteration as for the others
    }

    double RunFind() const {
        const std::string find = "find '" + Favorites + "' -type f | wc -l > /dev/null";
        const auto start = TClock::now();
        if (std::system(find.c_str()) != 0)
            return 0;
        return Seconds(TClock::now() - start);
    }
};

TBenchWorld& World() {
    static TBenchWorld world;
    return world;
}

// Each iteration runs the walk, then find over the same folder, so that both meet the same
// load and the same caches; the counters give find's time and the ratio of the two totals.
template <class TWalk> void WalkBesideFind(benchmark::State& State, TWalk&& Walk) {
    double walkTotal = 0;
    double findTotal = 0;
    for (auto _ : State) {
        const double seconds = Walk();
        walkTotal += seconds;
        findTotal += World().RunFind();
        State.SetIterationTime(seconds);
    }
    State.counters["find_ms"] = 1000 * findTotal / static_cast<double>(State.iterations());
    State.counters["find_ratio"] = walkTotal / findTotal;
    State.counters["levels"] = World().Levels;
}

void BM_CountItems(benchmark::State& State) {
    int count = 0;
    WalkBesideFind(State, [&] {
        const auto start = TClock::now();
        count = CountItems(World().Favorites);
        return Seconds(TClock::now() - start);
    });
    State.counters["items"] = count;
}

void BM_ExpandFull(benchmark::State& State) {
    mosswick::test::WriteFavoritesRegistry(World().Favorites);
    TMainWindow form(nullptr, World().Data);
    form.show();
    WalkBesideFind(State, [&] {
        ButtonOf(form, "refresh")->click(); // back to the top level only
        form.Store().Counter().Wait(std::chrono::minutes(1));
        TreeOf(form)->SetSelected(form.Store().RootNode());
        const auto start = TClock::now();
        EntryOf(form, "Expand node &full")->trigger();
        return Seconds(TClock::now() - start);
    });
    State.counters["nodes"] = TreeOf(form)->Items().Count();
}

// The longest stretch in which the event loop did not run while Work ran, as a timer ticking
// every 5 ms sees it (the start and the end count as ticks).
TClock::duration LongestSilence(const std::function<void()>& Work) {
    std::vector<TClock::time_point> ticks{TClock::now()};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(TClock::now()); });
    timer.start(5);
    Work();
    ticks.push_back(TClock::now());
    TClock::duration longest{};
    for (std::size_t i = 1; i < ticks.size(); ++i)
        longest = std::max(longest, ticks[i] - ticks[i - 1]);
    return longest;
}

void BM_ExpandFullNested(benchmark::State& State) {
    constexpr int kDepth = 2000;
    QTemporaryDir root;
    const std::string favorites = root.path().toStdString() + "/Favorites";
    const std::string data = root.path().toStdString() + "/data";
    std::filesystem::create_directories(favorites);
    std::filesystem::create_directories(data);
    if (!mosswick::test::MakeNestedFolders(favorites, kDepth)) {
        State.SkipWithError("cannot make the nested folders");
        return;
    }
    mosswick::test::WriteFavoritesRegistry(favorites);
    TMainWindow form(nullptr, data);
    form.show();
    double stall = 0;
    for (auto _ : State) {
        ButtonOf(form, "refresh")->click(); // back to the top level only
        form.Store().Counter().Wait(std::chrono::minutes(1));
        TreeOf(form)->SetSelected(form.Store().RootNode());
        const auto start = TClock::now();
        const TClock::duration silence = LongestSilence([&] { EntryOf(form, "Expand node &full")->trigger(); });
        State.SetIterationTime(Seconds(TClock::now() - start));
        stall = std::max(stall, 1000 * Seconds(silence));
    }
    State.counters["stall_ms"] = stall;
    State.counters["nodes"] = TreeOf(form)->Items().Count();
}

void BM_ListLargeFolder(benchmark::State& State) {
    const int files = static_cast<int>(State.range(0));
    QTemporaryDir root;
    const std::string folder = root.path().toStdString();
    for (int i = 0; i < files; ++i) {
        // Names that sort differently with and without case, as a real folder's do.
        const std::string name = folder + (i % 2 ? "/link " : "/Link ") +
                                 std::to_string((i * 7919) % files) + ".url";
        const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file >= 0)
            ::close(file);
    }
    for (auto _ : State) {
        TMSTreeNodes items;
        TMSTreeNode* top = items.Add(nullptr, folder);
        const auto start = TClock::now();
        ScanFolder(items, folder + "\\*.*", top, false);
        State.SetIterationTime(Seconds(TClock::now() - start));
        State.counters["nodes"] = items.Count();
    }
}

} // namespace

BENCHMARK(BM_ListLargeFolder)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_CountItems)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ExpandFull)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ExpandFullNested)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) {
    return RunWindowBenchmarks(argc, argv, [] { World(); });
}
