// The link check worker on its own thread: verdicts and end notices handed to the main thread
// while the worker waits, the lowest priority, silent ends on errors, and a window that closes
// while workers are still out.

#include "checker/CheckDispatcher.h"
#include "checker/CheckRelay.h"
#include "checker/CheckWorker.h"
#include "core/LinkImage.h"
#include "platform/Errors.h"
#include "tests/checker/LoopbackServers.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using mosswick::test::TRawServer;
using mosswick::test::TWebServer;

using mosswick::test::PumpUntil;

namespace {

class TRecordingSink : public TCheckSink {
public:
    std::vector<TCheckReport> Updates;
    std::vector<TCheckReport> Dones;
    std::vector<std::string> Order; // "update <path>" / "done <path>"
    std::function<void(const TCheckReport&)> OnUpdate;

    void VerdictReady(const TCheckReport& Report) override {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        Updates.push_back(Report);
        Order.push_back("update " + Report.Path);
        if (OnUpdate)
            OnUpdate(Report);
    }
    void WorkerEnded(const TCheckReport& Report) override {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        Dones.push_back(Report);
        Order.push_back("done " + Report.Path);
    }
};

// A receiver that must never hear anything: the window it stands for has gone.
class TGoneSink : public TCheckSink {
public:
    void VerdictReady(const TCheckReport& Report) override {
        ADD_FAILURE() << "verdict applied after the close: " << Report.Path;
    }
    void WorkerEnded(const TCheckReport& Report) override {
        ADD_FAILURE() << "end notice applied after the close: " << Report.Path;
    }
};

// Every worker of the test program runs in this group, so a test can wait for all to end.
TWorkerGroup& Workers() {
    static const std::shared_ptr<TWorkerGroup> group = TWorkerGroup::Create();
    return *group;
}

TProbeParams QuickProbe() {
    TProbeParams params;
    params.Agent = "mosswick-test";
    params.ConnectTimeout = 2s;
    params.TotalTimeout = 5s;
    return params;
}

void Start(const std::string& Url, const std::string& Path, int Index,
           const std::shared_ptr<TCheckChannel>& Channel) {
    TCheckWorker::Start(std::make_unique<TCheckWorker>(Url, Path, Index, QuickProbe()), Channel,
                        Workers());
}

// Nice values of this process's threads, by thread id.
std::map<int, int> ThreadNiceValues() {
    std::map<int, int> values;
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(task.toInt()));
        if (errno == 0)
            values[task.toInt()] = nice;
    }
    return values;
}

class CheckWorkerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(InitNetworking());
        server_ = std::make_unique<TWebServer>();
    }
    static void TearDownTestSuite() { server_.reset(); }
    void TearDown() override {
        // No worker of one test may report into the next.
        EXPECT_TRUE(PumpUntil([] { return Workers().Running() == 0; }));
    }
    static std::unique_ptr<TWebServer> server_;
};
std::unique_ptr<TWebServer> CheckWorkerTest::server_;

TEST_F(CheckWorkerTest, EachWorkerReportsItsVerdictThenItsEnd) {
    mosswick::test::TempFolder root;
    root.createFile("page.html", "<p>");
    const struct {
        std::string url;
        std::string path;
        int image;
    } cases[] = {
        {"file://" + root.path() + "/page.html", "\\Local.url", imgLinkOk},
        {server_->Url("/status/200"), "\\Web\\Fine.url", imgLinkOk},
        {server_->Url("/status/404"), "\\Web\\Gone.url", imgLinkBroken},
        {"mailto:someone@example.org", "\\Mail.url", imgLinkUnsupported},
    };
    TRecordingSink sink;
    TCheckRelay relay(sink);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        Start(cases[i].url, cases[i].path, 10 + i, relay.Channel());

    ASSERT_TRUE(PumpUntil([&] { return sink.Dones.size() == std::size(cases); }));
    ASSERT_EQ(sink.Updates.size(), std::size(cases));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.path);
        const auto update = std::find_if(sink.Updates.begin(), sink.Updates.end(),
                                         [&](const TCheckReport& r) { return r.Path == c.path; });
        ASSERT_NE(update, sink.Updates.end());
        EXPECT_EQ(update->Image, c.image);
        EXPECT_EQ(update->NodeIndex, 10 + i);
        // One verdict, then one end notice, for every worker.
        const auto first = std::find(sink.Order.begin(), sink.Order.end(), "update " + c.path);
        const auto last = std::find(sink.Order.begin(), sink.Order.end(), "done " + c.path);
        EXPECT_LT(first, last);
        EXPECT_EQ(std::count(sink.Order.begin(), sink.Order.end(), "done " + c.path), 1);
    }
}

// While the main thread applies a verdict the worker waits for it, at the lowest priority;
// the main thread keeps its own, whatever the tests were started with (`nice ctest`).
TEST_F(CheckWorkerTest, WorkerWaitsAtLowestPriorityWhileItsVerdictIsApplied) {
    const int started = ::getpriority(PRIO_PROCESS, 0);
    if (started == 19)
        GTEST_SKIP() << "started at the lowest priority: the worker's cannot be told apart";
    TRecordingSink sink;
    TCheckRelay relay(sink);
    int waiting = -1;
    std::map<int, int> nice;
    sink.OnUpdate = [&](const TCheckReport&) {
        waiting = relay.Channel()->Waiting();
        nice = ThreadNiceValues();
    };
    Start(server_->Url("/status/200"), "\\A.url", 0, relay.Channel());
    ASSERT_TRUE(PumpUntil([&] { return sink.Dones.size() == 1; }));

    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(nice[static_cast<int>(::getpid())], started) << "the main thread was lowered";
    EXPECT_EQ(std::count_if(nice.begin(), nice.end(), [](auto& v) { return v.second == 19; }), 1)
        << "the worker's thread is not at the lowest priority";
}

// A verdict that cannot be applied (its item is gone) ends the worker silently; its end is
// still reported, so the count of running checks stays right.
TEST_F(CheckWorkerTest, FailedVerdictStillEndsTheWorker) {
    TRecordingSink sink;
    TCheckRelay relay(sink);
    sink.OnUpdate = [](const TCheckReport&) { throw ETreeViewError("Invalid index"); };
    Start("mailto:a@b", "\\A.url", 99, relay.Channel());
    ASSERT_TRUE(PumpUntil([&] { return sink.Dones.size() == 1; }));
    EXPECT_EQ(sink.Updates.size(), 1u);
    EXPECT_EQ(sink.Dones[0].Image, -1); // no verdict landed: the link is to be put back
}

// Told to stop, workers waiting on a server that never answers give up: no verdict, an end
// notice each, and no thread left.
TEST(CheckWorkerStop, HeldWorkersEndWithoutAVerdictWhenToldToStop) {
    ASSERT_TRUE(InitNetworking());
    TRawServer silent(TRawServer::rmSilent);
    TRecordingSink sink;
    TCheckRelay relay(sink);
    const auto workers = TWorkerGroup::Create();
    TProbeParams probe;
    probe.ConnectTimeout = 30s;
    probe.TotalTimeout = 60s;
    for (int index = 0; index < 3; ++index)
        TCheckWorker::Start(
            std::make_unique<TCheckWorker>(silent.Url(), "\\Held.url", index, probe),
            relay.Channel(), *workers);
    ASSERT_TRUE(PumpUntil([&] { return silent.Accepted() == 3; }));

    // Far below the probe's own time-outs, and room enough for a loaded machine.
    std::thread stopper([&] { EXPECT_TRUE(workers->AbortAndJoin(20s)); });
    ASSERT_TRUE(PumpUntil([&] { return sink.Dones.size() == 3; }));
    stopper.join();
    EXPECT_TRUE(sink.Updates.empty());
    for (const TCheckReport& done : sink.Dones)
        EXPECT_EQ(done.Image, -1);
    EXPECT_EQ(workers->Running(), 0);
}

// The window closes while checks are out: whatever the workers hand over later is dropped,
// whether it is still being tested or already waits in the queue, and every worker ends.
TEST_F(CheckWorkerTest, ReportsAfterTheCloseAreDropped) {
    TGoneSink sink;
    server_->Hold();
    {
        TCheckRelay relay(sink);
        Start(server_->Url("/held/testing"), "\\Testing.url", 0, relay.Channel());
        Start("mailto:a@b", "\\Queued.url", 1, relay.Channel());
        // The quick one waits for the main thread, which does not serve it before the close.
        ASSERT_TRUE(PumpUntil([&] { return relay.Channel()->Waiting() == 1; }, 20s,
                              mosswick::test::TServing::HoldEvents));
    }
    server_->Release(); // the one still being tested gets its answer after the close
    EXPECT_TRUE(PumpUntil([] { return Workers().Running() == 0; }));
}

// The child half of the next test: six workers held by a server that never answers, then the
// window closes and the program ends.
TEST(CheckWorkerExit, DISABLED_HeldWorkersChild) {
    const char* port = std::getenv("MOSSWICK_SILENT_PORT");
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(InitNetworking());
    TGoneSink sink;
    auto relay = std::make_unique<TCheckRelay>(sink);
    const auto workers = TWorkerGroup::Create();
    TProbeParams probe;
    probe.Agent = "mosswick";
    for (int index = 1; index <= 6; ++index) {
        auto worker = std::make_unique<TCheckWorker>(std::string("http://127.0.0.1:") + port + "/",
                                                     "\\Held.url", index, probe);
        TCheckWorker::Start(std::move(worker), relay->Channel(), *workers);
    }
    std::string line;
    std::getline(std::cin, line); // told when all six are held
    // What the window's close does: reports are cut off, the workers told to give up and waited
    // for a moment at most.
    relay.reset();
    workers->AbortAndJoin(TCheckDispatcher::kCloseJoinLimit);
    QCoreApplication::processEvents();
}

// Held workers never keep the program from ending. The user relies on that: a window closed
// while checks hang goes at once, and the next start is not refused because the last one is
// still there. The close waits kCloseJoinLimit (a second) at most for the workers; the bound
// adds room for a checked build's exit on a loaded machine, and still lies far below the 20 s
// and 40 s a held check would last if the program waited for it.
TEST(CheckWorkerExit, ProgramEndsSoonAfterTheCloseWhileSixWorkersAreHeld) {
    constexpr auto kEndLimit = TCheckDispatcher::kCloseJoinLimit + 4s;
    TRawServer server(TRawServer::rmSilent);
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("MOSSWICK_SILENT_PORT", QString::number(server.Port()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CheckWorkerExit.DISABLED_HeldWorkersChild",
                 "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(PumpUntil(
        [&] { return server.Accepted() >= 6 || child.state() != QProcess::Running; }, 30s));
    ASSERT_EQ(server.Accepted(), 6)
        << "the six workers never reached the server: " << child.readAll().toStdString();

    QElapsedTimer took;
    took.start();
    child.write("close\n");
    const bool ended = child.waitForFinished(60000);
    const std::chrono::milliseconds elapsed(took.elapsed());
    if (!ended)
        child.kill();
    ASSERT_TRUE(ended) << "the program did not end within a minute of the close";
    EXPECT_LT(elapsed, kEndLimit);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

} // namespace
