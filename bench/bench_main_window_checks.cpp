// Link checking through the main window, on the offscreen platform with private HOME and XDG
// folders.
//
// WindowCheckAll/N: "chk all" on a freshly shown window over a Favorites folder of N shortcuts
// in folders of 30, each pointing at a loopback server that answers after 100 ms with a page of
// 32 KB (whose start the checks read). The links take turns over eight host names (h1.test ..
// h8.test, sent to the loopback server by resolver entries), as a real folder spreads over
// hosts, so that the checks' rule of two at once per host leaves six at once in all. The run lists
// the folder in full first, then hands out every link to at most six workers, reading each shortcut
// and showing each verdict on the main thread. Counters:
// - "stall_ms": the longest time the main thread's event loop went unserved while workers ran
//   (from the first worker started to the last one counted out; aim: under 20 ms);
// - "ratio": the run's time over the bound N x 0.1 s / 6 (aim: 1.10 or less);
// - "peak": the most requests the server was answering at one time (never above six);
// - "curl_seconds", "vs_curl": one curl process fetching the same N addresses, six at a time
//   (curl --parallel --parallel-max 6, the same resolver entries), and the run's time over
//   curl's (aim: 1.10 or less).
//
// WindowCheckStale/N: "Check stale links" right after "chk all" has checked N shortcuts (in
// folders of 30, each answered at once by the loopback server), so that nothing is stale.
// Counters: "requests", what the server was asked by the re-check (aim: 0), beside
// "check_all_requests", what the check of all links before it asked; "seconds", the
// re-check's time from the command to its end (the folder counted, every link looked at).

#include "app/MainWindow.h"
#include "checker/LinkProbe.h"
#include "favorites/Rechecks.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"
#include "tests/checker/LoopbackServers.h"
#include "tests/support/FavoritesRegistry.h"
#include "tests/support/PrivateHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using mosswick::test::ButtonOf;
using mosswick::test::EntryOf;
using mosswick::test::TModalWatcher;

namespace {

constexpr int kLinksPerFolder = 30;
constexpr int kHostNames = 8;

struct TBenchWorld {
    QTemporaryDir Root;
    std::string Favorites;
    mosswick::test::TWebServer Server;

    TBenchWorld() {
        Favorites = Root.path().toStdString() + "/Favorites";
        std::filesystem::create_directories(Favorites);
        mosswick::test::WriteFavoritesRegistry(Favorites);
    }

    static std::string HostName(int Link) {
        return "h" + std::to_string(Link % kHostNames + 1) + ".test";
    }
    // The address of link number Link: Path on one of the host names, in turns.
    std::string Url(int Link, const std::string& Path) const {
        return mosswick::test::HostUrl(HostName(Link), Server.Port(), Path);
    }
    // Resolver entries sending every host name to the server.
    std::vector<std::string> Resolve() const {
        std::vector<std::string> entries;
        for (int i = 0; i < kHostNames; ++i)
            entries.push_back(mosswick::test::LoopbackEntry(HostName(i), Server.Port()));
        return entries;
    }
    TProbeParams Probe() const {
        TProbeParams probe;
        probe.Resolve = Resolve();
        return probe;
    }

    // A Favorites folder of exactly Links shortcuts to the server's Path.
    void Fill(int Links, const std::string& Path = "/slowpage/100") {
        std::filesystem::remove_all(Favorites);
        std::filesystem::create_directories(Favorites);
        for (int i = 0; i < Links; ++i) {
            const std::string shortcut = "[InternetShortcut]\r\nURL=" + Url(i, Path) + "\r\n";
            const std::string folder = Favorites + "/Folder " + std::to_string(i / kLinksPerFolder);
            std::filesystem::create_directories(folder);
            std::ofstream(folder + "/Link " + std::to_string(i) + ".url", std::ios::binary)
                << shortcut;
        }
    }
};

// Seconds one curl process takes for Links fetches of the bench's address, six at a time; 0
// when curl cannot be run.
double CurlSeconds(TBenchWorld& World, int Links) {
    const std::string config = World.Root.path().toStdString() + "/curl.conf";
    {
        std::ofstream out(config);
        for (const std::string& entry : World.Resolve())
            out << "resolve = \"" << entry << "\"\n";
        for (int i = 0; i < Links; ++i)
            out << "url = \"" << World.Url(i, "/slowpage/100") << "?" << i
                << "\"\noutput = \"/dev/null\"\n";
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string command =
        "/usr/bin/curl --silent --parallel --parallel-immediate --parallel-max 6 --config '" +
        config + "'";
    if (std::system(command.c_str()) != 0)
        return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TBenchWorld& World() {
    static TBenchWorld world;
    return world;
}

// Serves the event loop until the run of Form is over and its box answered.
void WaitForTheRunsEnd(const TMainWindow& Form) {
    const TCheckDispatcher& dispatcher = Form.Dispatcher();
    while (dispatcher.ActiveChecks() > 0 || dispatcher.CheckAllMarked() ||
           QApplication::activeModalWidget())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void BM_WindowCheckAll(benchmark::State& State) {
    const int links = static_cast<int>(State.range(0));
    const double bound = links * 0.1 / TCheckDispatcher::kMaxWorkers;
    TBenchWorld& world = World();
    world.Fill(links);
    const double curl = CurlSeconds(world, links);

    for (auto _ : State) {
        QTemporaryDir data;
        auto form =
            std::make_unique<TMainWindow>(nullptr, data.path().toStdString(), world.Probe());
        form->show();
        const TCheckDispatcher& dispatcher = form->Dispatcher();

        const TModalWatcher answer; // answers each box ("All links checked !!") as it shows

        // A fast timer: the longest gap between its ticks while workers run is the longest
        // stall of the loop.
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        bool running = false;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const bool now = dispatcher.ActiveChecks() > 0;
            if (now && running)
                stall = std::max(stall, sinceTick.elapsed());
            running = now;
            sinceTick.restart();
        });

        const auto start = std::chrono::steady_clock::now();
        ticker.start();
        ButtonOf(*form, "chk all")->click();
        // The command returns at once; the run goes on from the event loop until the last check
        // is counted out and its box answered.
        WaitForTheRunsEnd(*form);
        ticker.stop();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        if (form->Store().CheckResults().Count() != links)
            State.SkipWithError("not every link was checked");
        State.SetIterationTime(seconds);
        State.counters["seconds"] = seconds;
        State.counters["ratio"] = seconds / bound;
        State.counters["stall_ms"] = static_cast<double>(std::max<qint64>(0, stall - 1));
        State.counters["peak"] = world.Server.PeakSlow();
        State.counters["curl_seconds"] = curl;
        State.counters["vs_curl"] = curl > 0 ? seconds / curl : 0;
        form->close();
    }
}
BENCHMARK(BM_WindowCheckAll)
    ->Arg(60)
    ->Arg(300)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WindowCheckStale(benchmark::State& State) {
    const int links = static_cast<int>(State.range(0));
    TBenchWorld& world = World();
    world.Fill(links, "/status/200");
    for (auto _ : State) {
        QTemporaryDir data;
        auto form =
            std::make_unique<TMainWindow>(nullptr, data.path().toStdString(), world.Probe());
        form->show();
        const TModalWatcher answer; // answers each box ("All links checked !!") as it shows
        const int first = world.Server.Requests();
        ButtonOf(*form, "chk all")->click();
        WaitForTheRunsEnd(*form);
        if (form->Store().CheckResults().Count() != links)
            State.SkipWithError("not every link was checked");

        const int before = world.Server.Requests();
        State.counters["check_all_requests"] = before - first;
        const std::size_t boxes = answer.Seen.size();
        const auto start = std::chrono::steady_clock::now();
        EntryOf(*form, "Check &stale links")->trigger();
        // The run ends with its box, also when it checks nothing.
        while (answer.Seen.size() == boxes)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        WaitForTheRunsEnd(*form);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        State.SetIterationTime(seconds);
        State.counters["requests"] = world.Server.Requests() - before;
        State.counters["seconds"] = seconds;
        form->close();
    }
}
BENCHMARK(BM_WindowCheckStale)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The program reads its Favorites location from the user's configuration: give it a
    // private one, and a display that needs no screen.
    mosswick::test::TPrivateHome home;
    if (!home.IsValid())
        return 2;
    if (!InitNetworking()) // before any thread of the program exists
        return 1;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
