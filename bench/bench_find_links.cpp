// Finding links by words over 100,000 links in folders of 100 on disk. Aim: under half a second
// for a search that reads every address (words no name holds), the worst case; a search the
// names answer reads no file. Then the same search over a tree whose folders were never listed,
// the listing included.

#include "favorites/FavoritesStore.h"
#include "favorites/FindLinks.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct TFavoritesOnDisk {
    QTemporaryDir Disk;
    std::string Path = Disk.path().toStdString() + "/Favorites";

    explicit TFavoritesOnDisk(int Links) {
        for (int i = 0; i < Links; ++i) {
            const std::string folder = Path + "/Folder " + std::to_string(i / 100);
            if (i % 100 == 0)
                std::filesystem::create_directories(folder);
            std::ofstream(folder + "/Link " + std::to_string(i) + ".url")
                << "[InternetShortcut]\r\nURL=https://site" << i
                << ".example.org/articles/2026/page-" << i << ".html\r\n";
        }
    }
};

// Words: what the search looks for. "site99999.example" is held by one address and no name;
// "link" by every name.
void FindInListedTree(benchmark::State& State, const char* Words) {
    const TFavoritesOnDisk favorites(static_cast<int>(State.range(0)));
    TMSTreeNodes items;
    TFavoritesStore store(items);
    store.SetFavoritesPath(favorites.Path);
    store.RefreshInFull();
    std::size_t found = 0;
    for (auto _ : State) {
        found = FindLinks(store, Words).size();
        benchmark::DoNotOptimize(found);
    }
    State.counters["found"] = static_cast<double>(found);
}

void BM_FindLinksReadingEveryAddress(benchmark::State& State) {
    FindInListedTree(State, "SITE99999.example");
}
// The addresses are read on several threads: the CPU time counted is the whole process's.
BENCHMARK(BM_FindLinksReadingEveryAddress)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_FindLinksByNames(benchmark::State& State) {
    FindInListedTree(State, "LINK");
}
BENCHMARK(BM_FindLinksByNames)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first search after a start: only the top level is listed; the search lists the rest.
void BM_FindLinksListingFirst(benchmark::State& State) {
    const TFavoritesOnDisk favorites(static_cast<int>(State.range(0)));
    std::size_t found = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto items = std::make_unique<TMSTreeNodes>();
        auto store = std::make_unique<TFavoritesStore>(*items);
        store->SetFavoritesPath(favorites.Path);
        store->Refresh();
        State.ResumeTiming();
        found = FindLinks(*store, "site99999.example").size();
        benchmark::DoNotOptimize(found);
        State.PauseTiming();
        store.reset();
        items.reset();
        State.ResumeTiming();
    }
    State.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindLinksListingFirst)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
