// Finding duplicate bookmarks: FindDuplicates over 100,000 addresses, about one in ten a repeat
// of an earlier one written another way (host in capitals, default port, a fragment).
// Aim: under 200 ms.

#include "favorites/DuplicateLinks.h"

#include <benchmark/benchmark.h>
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

} // namespace

BENCHMARK_MAIN();
