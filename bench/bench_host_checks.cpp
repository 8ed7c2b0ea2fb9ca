// A check of all links over a folder of the shape real ones have: many links on a few big hosts,
// whole sites gone, and most of the time spent waiting.
//
// HostShapedFolder: 209 shortcuts in 8 folders, in a shuffled order, every host a name of its
// own sent to a loopback listener by resolver entries:
// - 120 live pages on 12 hosts (25 links on the largest, 3 on the smallest), answering in
//   30-300 ms; 24 addresses there that answer 404;
// - 20 links on 4 names that do not resolve (".invalid");
// - 8 links on 2 hosts that drop every connection (a listener whose accept queue is full);
// - 4 links on 2 hosts that answer after 3 s; 3 links on a host that resets the connection;
// - 30 links on one big host that serves two requests at once and five a second, and answers
//   429 with "Retry-After: 1" beyond that. Two arrangements: /0 deals every link round the
//   folders, so a listing in name order meets the big host's links spread through the run; /1
//   puts them together in the last folder, so that it meets them at its end.
// The time-outs are short so that the run takes seconds: connect 3 s (the second try of a silent
// host 1 s), whole check 10 s. Counters:
// - "seconds" and "limit": the run's time, and the least any checker could take under the same
//   rules: six checks at once, each dropped host's connect time-out paid once, a reset link's
//   one retry after the probe's wait (2 s), the big host's five a second kept (the greatest of the
//   total wait over six, the big host's links over its pace, the longest single wait); "ratio"
//   their quotient (aim: 1.2 or less);
// - "wrong": links whose verdict is not the one their host gives (aim: 0), "live_not_working":
//   those of them that answer 200 (aim: 0);
// - "big_429": the 429s the big host sent (aim: one burst, at most two);
// - "dropped_tries": links of the dropped hosts that waited for a connection (aim: 2 per host).

#include "bench/NetworkBenchMain.h"
#include "checker/CheckDispatcher.h"
#include "core/CheckReasons.h"
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "tests/checker/LoopbackServers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kConnectTimeout = 3s;
constexpr auto kSecondTry = 1s;
constexpr auto kTotalTimeout = 10s;
constexpr int kBigPerSecond = 5;
constexpr int kBigLinks = 30;

struct TLink {
    std::string Url;
    int Image;            // the verdict its host gives
    double Seconds;       // how long its answer takes
    bool Live = false;    // a page that answers 200
    bool Dropped = false; // on a host that drops connections
};

struct TCollection {
    mosswick::test::THostServer Web;
    std::vector<std::unique_ptr<mosswick::test::TDroppingHost>> Dropping;
    mosswick::test::TRawServer Reset{mosswick::test::TRawServer::rmReset};
    std::vector<TLink> Links;
    TProbeParams Probe;

    TCollection() {
        const int sizes[] = {25, 18, 14, 12, 10, 9, 8, 7, 6, 5, 3, 3};
        int n = 0;
        for (int site = 0; site < 12; ++site) {
            const std::string host = "site" + std::to_string(site) + ".test";
            Probe.Resolve.push_back(Web.Resolve(host));
            for (int i = 0; i < sizes[site]; ++i, ++n) {
                const int ms = 30 + (n * 37) % 271;
                Links.push_back(
                    {Web.Url(host, "/page/" + std::to_string(ms) + "/" + std::to_string(n)),
                     imgLinkOk, ms / 1000.0, true});
            }
            for (int i = 0; i < (site < 8 ? 3 : 0); ++i, ++n)
                Links.push_back({Web.Url(host, "/gone/" + std::to_string(n)), imgLinkBroken, 0});
        }
        for (int name = 0; name < 4; ++name)
            for (int i = 0; i < 5; ++i)
                Links.push_back(
                    {"http://lost" + std::to_string(name) + ".invalid/" + std::to_string(i),
                     imgLinkBroken, 0});
        for (int host = 0; host < 2; ++host) {
            Dropping.push_back(std::make_unique<mosswick::test::TDroppingHost>());
            const std::string name = "dropped" + std::to_string(host) + ".test";
            Probe.Resolve.push_back(Dropping.back()->Resolve(name));
            for (int i = 0; i < 4; ++i)
                Links.push_back({Dropping.back()->Url(name, "/" + std::to_string(i)), imgLinkBroken,
                                 0, false, true});
        }
        for (int host = 0; host < 2; ++host) {
            const std::string name = "slow" + std::to_string(host) + ".test";
            Probe.Resolve.push_back(Web.Resolve(name));
            for (int i = 0; i < 2; ++i)
                Links.push_back(
                    {Web.Url(name, "/page/3000/" + std::to_string(i)), imgLinkOk, 3.0, true});
        }
        Probe.Resolve.push_back(mosswick::test::LoopbackEntry("reset.test", Reset.Port()));
        // A reset connection is tried once more after the probe's wait.
        const double resetSeconds = std::chrono::duration<double>(Probe.RetryWait).count();
        for (int i = 0; i < 3; ++i)
            Links.push_back(
                {mosswick::test::HostUrl("reset.test", Reset.Port(), "/" + std::to_string(i)),
                 imgLinkBroken, resetSeconds});
        std::mt19937 shuffle(20240501);
        std::shuffle(Links.begin(), Links.end(), shuffle);
        // The big host's links stand together in the collection (see the files' folders below).
        Probe.Resolve.push_back(Web.Resolve("big.test"));
        Web.Busy("big.test", 2, kBigPerSecond, "1");
        std::vector<TLink> big;
        for (int i = 0; i < kBigLinks; ++i)
            big.push_back(
                {Web.Url("big.test", "/page/30/" + std::to_string(i)), imgLinkOk, 0.03, true});
        Links.insert(Links.begin() + static_cast<std::ptrdiff_t>(Links.size() / 3), big.begin(),
                     big.end());
        Probe.ConnectTimeout = kConnectTimeout;
        Probe.TotalTimeout = kTotalTimeout;
    }

    // The least time any checker takes under the rules above.
    double Limit() const {
        double slotSeconds = 0;
        double longest = 0;
        int big = 0;
        for (const TLink& link : Links) {
            slotSeconds += link.Seconds;
            longest = std::max(longest, link.Seconds);
            big += link.Url.find("//big.test") != std::string::npos ? 1 : 0;
        }
        const double connect = std::chrono::duration<double>(kConnectTimeout).count();
        slotSeconds += static_cast<double>(Dropping.size()) * connect;
        longest = std::max(longest, connect);
        return std::max({slotSeconds / TCheckDispatcher::kMaxWorkers,
                         static_cast<double>(big) / kBigPerSecond, longest});
    }
};

void BM_HostShapedFolder(benchmark::State& State) {
    const bool bigTogether = State.range(0) == 1;
    TCollection collection;
    QTemporaryDir favorites;
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < collection.Links.size(); ++i) {
        const bool big = collection.Links[i].Url.find("//big.test") != std::string::npos;
        const std::string folder = "Folder " + std::to_string(big && bigTogether ? 7 : i % 8);
        std::filesystem::create_directories(
            favorites.filePath(QString::fromStdString(folder)).toStdString());
        const std::string name = folder + "/Link " + std::to_string(i) + ".url";
        std::ofstream(favorites.filePath(QString::fromStdString(name)).toStdString(),
                      std::ios::binary)
            << "[InternetShortcut]\r\nURL=" << collection.Links[i].Url << "\r\n";
        keys.push_back("\\" + folder + "\\Link " + std::to_string(i) + ".url");
    }
    THostRules rules;
    rules.SecondTryConnect = kSecondTry;

    for (auto _ : State) {
        TMSTreeNodes items;
        TFavoritesStore store(items);
        store.SetFavoritesPath(favorites.path().toStdString());
        store.Refresh();
        TCheckDispatcher dispatcher(
            store, [](const std::string&) {}, collection.Probe, rules);
        bool ended = false;
        QObject::connect(&dispatcher, &TCheckDispatcher::RunEnded, [&] { ended = true; });
        const auto start = std::chrono::steady_clock::now();
        dispatcher.CheckAll();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        int wrong = 0;
        int liveNotWorking = 0;
        int droppedTries = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const TLink& link = collection.Links[i];
            const int got = store.CheckResults().LookUp(keys[i]).value_or(-1);
            wrong += got != link.Image ? 1 : 0;
            liveNotWorking += link.Live && got != imgLinkOk ? 1 : 0;
            const TCheckReason* reason = store.CheckReasons().LookUp(keys[i]);
            droppedTries +=
                link.Dropped && reason && reason->Kind == TReasonKind::rkConnectTimeout ? 1 : 0;
        }
        const double limit = collection.Limit();
        State.SetIterationTime(seconds);
        State.counters["links"] = static_cast<double>(keys.size());
        State.counters["seconds"] = seconds;
        State.counters["limit"] = limit;
        State.counters["ratio"] = seconds / limit;
        State.counters["wrong"] = wrong;
        State.counters["live_not_working"] = liveNotWorking;
        State.counters["big_429"] = collection.Web.Counts("big.test").TooMany;
        State.counters["big_peak"] = collection.Web.Counts("big.test").Peak;
        State.counters["dropped_tries"] = droppedTries;
    }
}
BENCHMARK(BM_HostShapedFolder)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunNetworkBenchmarks(argc, argv);
}
