// Finding duplicate bookmarks: FindDuplicates over 100,000 addresses, about one in ten a repeat
// of an earlier one written another way (host in capitals, default port, a fragment).
// Aim: under 200 ms. Then the whole command's search over a Favorites folder on disk, already
// listed: reading every shortcut file is what it costs beyond that.

#include "favorites/DuplicateLinks.h"
#include "favorites/FavoritesStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Addresses(int Count) {
    std::vector<std::string> addresses;
    addresses.reserve(static_cast<std::size_t>(Count));
    for (int i = 0; i < Count; ++i) {
        if (i % 10 == 9)
            addresses.push_back("HTTPS://Site" + std::to_string(i / 7) +
                                ".Example.org:443/articles/2026/page-" + std::to_string(i / 7) +
                                ".html#comments");
        else
            addresses.push_back("https://site" + std::to_string(i) +
                                ".example.org/articles/2026/page-" + std::to_string(i) + ".html");
    }
    return addresses;
}

void BM_FindDuplicates(benchmark::State& State) {
    const std::vector<std::string> addresses = Addresses(static_cast<int>(State.range(0)));
    std::size_t found = 0;
    for (auto _ : State) {
        found = FindDuplicates(addresses).size();
        benchmark::DoNotOptimize(found);
    }
    State.counters["duplicates"] = static_cast<double>(found);
}
BENCHMARK(BM_FindDuplicates)->Arg(100000)->Unit(benchmark::kMillisecond);

// Links in folders of 100 each, listed in full beforehand.
void BM_GatherDuplicateLinks(benchmark::State& State) {
    const std::vector<std::string> addresses = Addresses(static_cast<int>(State.range(0)));
    QTemporaryDir disk;
    const std::string favorites = disk.path().toStdString() + "/Favorites";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string folder = favorites + "/Folder" + std::to_string(i / 100);
        if (i % 100 == 0)
            std::filesystem::create_directories(folder);
        std::ofstream(folder + "/Link" + std::to_string(i) + ".url")
            << "[InternetShortcut]\r\nURL=" << addresses[i] << "\r\n";
    }
    TMSTreeNodes items;
    TFavoritesStore store(items);
    store.SetFavoritesPath(favorites);
    store.RefreshInFull();
    std::size_t found = 0;
    for (auto _ : State) {
        found = GatherDuplicateLinks(store).size();
        benchmark::DoNotOptimize(found);
    }
    State.counters["duplicates"] = static_cast<double>(found);
}
BENCHMARK(BM_GatherDuplicateLinks)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
