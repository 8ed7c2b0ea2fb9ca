// Why a check gave its verdict, against real servers on the loopback address: one test per kind
// of answer or failure, the one retry of a busy server, and the rules for how long it waits.

#include "checker/LinkProbe.h"
#include "checker/ProbeReason.h"
#include "core/LinkImage.h"
#include "tests/checker/LoopbackServers.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <ctime>
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using mosswick::test::TFtpServer;
using mosswick::test::TRawServer;
using mosswick::test::TWebServer;

namespace {

// Limits short enough for a test. Only the total is a parameter; a test that needs another connect
// limit or retry wait changes the copy it gets.
TProbeParams QuickParams(std::chrono::milliseconds total = 5s) {
    TProbeParams params;
    params.Agent = "mosswick-test";
    params.ConnectTimeout = 2s;
    params.TotalTimeout = total;
    params.RetryWait = 100ms;
    return params;
}

class ProbeReasons : public ::testing::Test {
protected:
    // Runs once, before the suite's first test, so the tests of this fixture share one server.
    // Networking is set up before the server is made.
    static void SetUpTestSuite() {
        ASSERT_TRUE(InitNetworking());
        server_ = std::make_unique<TWebServer>();
    }
    // Ends the server after the suite's last test instead of leaving it to the destruction of
    // static objects at exit.
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<TWebServer> server_;
};
std::unique_ptr<TWebServer> ProbeReasons::server_;

TEST_F(ProbeReasons, WebAnswersAndRedirections) {
    using K = TReasonKind;
    // Wording and retry vary independently: 403 and 503 read as a refusal while 404 and 502 do
    // not, yet 502 and 503 are asked twice while 403 and 404 are not.
    const struct {
        const char* path;
        TReasonKind kind;
        const char* text;
        bool retried;
    } cases[] = {
        {"/status/404", K::rkWebStatus, "404 Not Found", false},
        {"/redirect", K::rkWebStatus, "200 OK, after 1 redirection", false},
        {"/status/403", K::rkWebStatus,
         "the site refused the check (403 Forbidden); it may still open in a browser", false},
        {"/status/503", K::rkWebStatus,
         "the site refused the check (503 Service Unavailable); it may still open in a browser "
         "(retried once)",
         true},
        {"/status/502", K::rkWebStatus, "502 Bad Gateway (retried once)", true},
        {"/loop", K::rkTooManyRedirects,
         "redirection loop or too many redirections, after 20 redirections", false},
        {"/tofile", K::rkRedirectScheme, "redirected to a file: address, which is not followed",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Taken before the check, in whole seconds like CheckedAt, so a quick check may give an
        // equal time but not an earlier one.
        const auto before = std::time(nullptr);
        const TLinkVerdict verdict = CheckLink(server_->Url(c.path), QuickParams());
        EXPECT_EQ(verdict.Reason.Kind, c.kind);
        EXPECT_EQ(ReasonText(verdict.Reason), c.text);
        EXPECT_EQ(verdict.Reason.Retried, c.retried);
        EXPECT_GE(verdict.Reason.CheckedAt, before);
    }

    // RedirectStatuses holds the status of each redirection followed, not that of the final
    // answer: one 301 that ends at a 200 gives {301}.
    const TCheckReason moved = CheckLink(server_->Url("/redirect"), QuickParams()).Reason;
    EXPECT_EQ(moved.FinalUrl, server_->Url("/status/200"));
    EXPECT_EQ(moved.RedirectStatuses, std::vector<int>{301});
    EXPECT_TRUE(moved.AllPermanent());
    // Without a redirection FinalUrl stays empty; it does not repeat the address asked for.
    EXPECT_EQ(CheckLink(server_->Url("/status/200"), QuickParams()).Reason.FinalUrl, "");
}

// A busy server is asked once more: after the 2 s default (shortened here), or after the wait
// it names itself, and the second answer decides.
TEST_F(ProbeReasons, BusyServerIsTriedOnceMore) {
    // The server answers 200 only when asked a second time.
    const auto flaky = CheckLink(server_->Url("/flaky/once"), QuickParams());
    EXPECT_TRUE(flaky.Reachable);
    EXPECT_EQ(ReasonText(flaky.Reason), "200 OK (retried once)");

    const auto start = std::chrono::steady_clock::now();
    const auto busy = CheckLink(server_->Url("/busy/1"), QuickParams());
    // The lower bound shows whose wait was used: the 100 ms of QuickParams would have ended far
    // sooner than 1 s.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s); // the server's Retry-After
    EXPECT_TRUE(busy.Reachable);
    EXPECT_TRUE(busy.Reason.Retried);

    // No room left in the time budget for the wait: the first answer stands.
    const auto late = CheckLink(server_->Url("/busy/3"), QuickParams(2s));
    EXPECT_FALSE(late.Reachable);
    // Retried tells of a second request really made, so it stays false when the retry was due but
    // did not fit.
    EXPECT_FALSE(late.Reason.Retried);
}

TEST_F(ProbeReasons, WaitBeforeTheRetryEndsAtOnceWhenToldToStop) {
    auto abort = std::make_shared<std::atomic<bool>>(false);
    // The total must exceed the 15 s wait. With less, the retry would be dropped for lack of time,
    // as for /busy/3 above, and the test would pass without any wait to interrupt.
    TProbeParams params = QuickParams(20s);
    params.RetryWait = 15s;
    params.Abort = abort;
    // The thread holds its own copy of the shared pointer. The 300 ms let the first 503 arrive, so
    // the flag is set while the wait is running.
    std::thread stopper([abort] {
        std::this_thread::sleep_for(300ms);
        *abort = true;
    });
    const auto start = std::chrono::steady_clock::now();
    CheckLink(server_->Url("/status/503"), params);
    // Joined before the thread object goes out of scope, because destroying a joinable std::thread
    // ends the program.
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(ProbeReasonsRaw, AnswersThatAreNotHttpOrAreCutOff) {
    ASSERT_TRUE(InitNetworking());
    {
        TRawServer garbage("hello, this is not a web server\r\n\r\n");
        EXPECT_EQ(CheckLink(garbage.Url(), QuickParams()).Reason.Kind, TReasonKind::rkNotHttp);
    }
    {
        TRawServer reset(TRawServer::rmReset);
        const TCheckReason reason = CheckLink(reset.Url(), QuickParams()).Reason;
        EXPECT_EQ(ReasonText(reason), "the connection was closed or reset (retried once)");
        // Two accepted connections prove that the retry reached the server, and not only that the
        // text claims one.
        EXPECT_EQ(reset.Accepted(), 2);
    }
    {
        // A phrase with control characters, format directives and markup, far too long.
        TRawServer hostile("HTTP/1.1 404 Gone\x01\x1b[31m %s%n<b>" + std::string(500, 'x') +
                           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // The bytes 0x01 and 0x1B are dropped while the printable rest of the escape sequence
        // stays, so "Gone\x01\x1b[31m" becomes "Gone[31m". The 500 letters push the phrase past
        // the limit, so its size must equal kMaxPhraseLength exactly.
        const TCheckReason reason = CheckLink(hostile.Url(), QuickParams()).Reason;
        EXPECT_EQ(reason.Status, 404);
        EXPECT_EQ(reason.Phrase.size(), kMaxPhraseLength);
        // rfind with position 0 tries only the start of the string, which makes this a test for a
        // prefix.
        EXPECT_EQ(reason.Phrase.rfind("Gone[31m %s%n<b>xxx", 0), 0u);
    }
}

// A listener whose queue is full and that never accepts: a new connection is never completed.
class TFullQueue {
public:
    // Listening again with a backlog of 0 shrinks the queue, and the eight connections below are
    // more than it can hold. Whoever connects next is left waiting.
    TFullQueue() {
        listener_ = TRawServer::ListenOnLoopback(port_);
        ::listen(listener_, 0);
        for (int i = 0; i < 8; ++i) {
            // Non-blocking, so that connect returns at once; a blocking one would hang here as
            // soon as the queue is full.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<std::uint16_t>(port_));
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            // Kept open for the life of the object and closed in the destructor.
            clients_.push_back(fd);
        }
    }
    ~TFullQueue() {
        for (int fd : clients_)
            ::close(fd);
        ::close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> clients_;
};

TEST(ProbeReasonsRaw, ConnectionFailuresByKind) {
    ASSERT_TRUE(InitNetworking());
    const std::string closed = "http://127.0.0.1:" + std::to_string(TRawServer::ClosedPort()) + "/";
    EXPECT_EQ(CheckLink(closed, QuickParams()).Reason.Kind, TReasonKind::rkConnectionRefused);
    // The top-level domain .invalid is reserved and never resolves, so the result does not depend
    // on which hosts exist.
    EXPECT_EQ(CheckLink("http://no-such-host.invalid/", QuickParams()).Reason.Kind,
              TReasonKind::rkNameNotFound);

    // Here the connection succeeds and only the answer is missing, so the 1 s total ends the
    // check, not the connect limit.
    TRawServer silent(TRawServer::rmSilent);
    EXPECT_EQ(CheckLink(silent.Url(), QuickParams(1s)).Reason.Kind, TReasonKind::rkCheckTimeout);

    TFullQueue full;
    TProbeParams params = QuickParams(3s);
    // Must stay well below the 3 s total, or the total could run out first and give
    // rkCheckTimeout.
    params.ConnectTimeout = 500ms;
    EXPECT_EQ(CheckLink(full.Url(), params).Reason.Kind, TReasonKind::rkConnectTimeout);
}

TEST(ProbeReasonsRaw, FtpFilesAndLogins) {
    ASSERT_TRUE(InitNetworking());
    mosswick::test::TempFolder root;
    root.createFile("pub/readme.txt", "hello\n");
    TFtpServer ftp(root.path());
    using K = TReasonKind;
    const struct {
        std::string url;
        TReasonKind kind;
    } cases[] = {
        {ftp.Url("/pub/readme.txt"), K::rkFtpFound},
        {ftp.Url("/pub"), K::rkFtpFound},
        {ftp.Url("/missing.txt"), K::rkFtpNotFound},
        {ftp.Url("/pub/missing/"), K::rkFtpNotFound},
        {ftp.Url("/missing"), K::rkFtpNotFound},
        {"ftp://nobody:wrong@" + ftp.Url("/pub/").substr(6), K::rkFtpLoginRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The server holds a refused login for three seconds before it says so, and for FTP
        // the login is part of connecting.
        TProbeParams params = QuickParams(8s);
        // QuickParams allows 2 s for connecting, less than the three seconds the refusal takes, so
        // the check would end as a time-out and never see it.
        params.ConnectTimeout = 6s;
        const TCheckReason reason = CheckLink(c.url, params).Reason;
        EXPECT_EQ(reason.Kind, c.kind) << reason.Detail;
    }
}

// Networking is not set up here, since none of these rows has to reach a server.
TEST(ProbeReasonsRaw, LocalFilesAndAddressesThatAreNotChecked) {
    mosswick::test::TempFolder root;
    root.createFile("page.html", "<p>");
    root.createDir("folder");
    const std::string base = "file://" + root.path();
    using K = TReasonKind;
    // Detail is filled only for a scheme in capitals, and holds it as it was written. The last row
    // shows that such a scheme is recognised even after other text.
    const struct {
        std::string url;
        TReasonKind kind;
        std::string detail;
    } cases[] = {
        {base + "/page.html", K::rkFileFound, ""},
        {base + "/folder", K::rkFileIsFolder, ""},
        {base + "/missing.html", K::rkFileMissing, ""},
        {"mailto:someone@example.org", K::rkNoScheme, ""},
        {"HTTP://EXAMPLE.ORG/", K::rkSchemeInCapitals, "HTTP://"},
        {"see Https://example.org/", K::rkSchemeInCapitals, "Https://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const TCheckReason reason = CheckLink(c.url, QuickParams()).Reason;
        EXPECT_EQ(reason.Kind, c.kind);
        EXPECT_EQ(reason.Detail, c.detail);
    }
}

TEST(ProbeReasonsRules, RetryDelayFollowsTheServerUpToTenSeconds) {
    // A fixed time passed in as the present makes the rows with dates give the same wait on every
    // run.
    const std::time_t now = 1733000000;
    char inFive[64];
    const std::time_t five = now + 5;
    // The header gives its date in GMT, hence gmtime and not localtime.
    std::strftime(inFive, sizeof inFive, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&five));
    // Seconds may have spaces around them and are capped at 10 s, even when the number is too
    // large for an integer. A date gives its distance from now, and one in the past gives 0.
    // Unreadable or negative values fall back to the 2 s passed in.
    const struct {
        std::string header;
        std::chrono::milliseconds wait;
    } cases[] = {
        {"", 2s},
        {"3", 3s},
        {" 0 ", 0s},
        {"120", 10s},
        {"99999999999999999999999", 10s},
        {inFive, 5s},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0s},
        {"soon", 2s},
        {"-5", 2s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RetryDelay(c.header, 2s, now), c.wait) << c.header;
}

} // namespace
