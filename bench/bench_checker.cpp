// Link checking speed.
//
// CheckAll300: "Chec&k all links" over 300 links on a loopback server that answers each after
// 100 ms, the links taking turns over eight host names (resolver entries send them all to the
// server), as checks hold at most two links of one host at once. Six workers at a time can do no
// better than 300 x 0.1 s / 6 = 5 s; the counter "ratio" is the measured time over that bound
// (aim: 1.10 or less). "stall_ms" is the longest time the main thread's event loop went unserved
// while the workers ran (aim: under 20 ms), and "peak" the most requests the server was answering
// at one time (never above six).
//
// DispatchWalk/N: the dispatcher's own steps over a tree of N items whose shortcut files are not
// there, so that its walk over the positions (an address looked up for each) is timed; it must
// grow linearly with N.

#include "bench/NetworkBenchMain.h"
#include "checker/CheckDispatcher.h"
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "tests/checker/LoopbackServers.h"
#include "treeview/MSTreeNode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <string>

namespace {

void MakeFolder(TMSTreeNode* Node) {
    Node->SetImageIndex(imgFolderClosed);
    Node->SetSelectedIndex(imgFolderOpen);
}

void BM_CheckAll300(benchmark::State& State) {
    constexpr int kLinks = 300;
    constexpr double kBoundSeconds = kLinks * 0.1 / TCheckDispatcher::kMaxWorkers;
    constexpr int kHostNames = 8;
    mosswick::test::TWebServer server;
    const auto host = [](int I) { return "h" + std::to_string(I % kHostNames + 1) + ".test"; };
    TProbeParams probe;
    for (int i = 0; i < kHostNames; ++i)
        probe.Resolve.push_back(mosswick::test::LoopbackEntry(host(i), server.Port()));

    QTemporaryDir favorites;
    for (int i = 0; i < kLinks; ++i)
        std::ofstream(favorites.filePath("L" + QString::number(i) + ".url").toStdString())
            << "[InternetShortcut]\r\nURL="
            << mosswick::test::HostUrl(host(i), server.Port(), "/slow/100") << "\r\n";

    for (auto _ : State) {
        TMSTreeNodes items;
        TFavoritesStore store(items);
        store.SetFavoritesPath(favorites.path().toStdString());
        store.Refresh();
        const TCheckResults& results = store.CheckResults();
        TCheckDispatcher dispatcher(
            store, [](const std::string&) {}, probe);

        // A fast timer: the longest gap between its ticks is the longest stall of the loop.
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { stall = std::max(stall, sinceTick.restart()); });

        const auto start = std::chrono::steady_clock::now();
        sinceTick.start();
        ticker.start();
        dispatcher.CheckAll();
        while (dispatcher.ActiveChecks() > 0 || dispatcher.CheckAllMarked())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        ticker.stop();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        if (results.Count() != kLinks ||
            std::any_of(results.begin(), results.end(),
                        [](const auto& e) { return e.second != imgLinkOk; }))
            State.SkipWithError("not every link was checked as working");
        State.SetIterationTime(seconds);
        State.counters["seconds"] = seconds;
        State.counters["ratio"] = seconds / kBoundSeconds;
        State.counters["stall_ms"] = static_cast<double>(std::max<qint64>(0, stall - 1));
        State.counters["peak"] = server.PeakSlow();
    }
}
BENCHMARK(BM_CheckAll300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DispatchWalk(benchmark::State& State) {
    const int count = static_cast<int>(State.range(0));
    TMSTreeNodes items;
    TMSTreeNode* root = items.Add(nullptr, "/home/me/Favorites");
    MakeFolder(root);
    // Folders of 100 items each, as a large Favorites folder would be.
    TMSTreeNode* folder = root;
    for (int i = 1; i < count; ++i) {
        if (i % 100 == 1) {
            folder = items.AddChild(root, "F" + std::to_string(i));
            MakeFolder(folder);
        } else {
            items.AddChild(folder, "L" + std::to_string(i) + ".url");
        }
    }
    // The tree names no file on disk, so no item has an address.
    TFavoritesStore store(items);
    store.SetFavoritesPath("/nonexistent/Favorites");
    TCheckDispatcher dispatcher(store, [](const std::string&) {});
    for (auto _ : State) {
        dispatcher.CheckAll();
        while (dispatcher.CheckAllMarked())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    State.SetComplexityN(count);
}
BENCHMARK(BM_DispatchWalk)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv) {
    return RunNetworkBenchmarks(argc, argv);
}
