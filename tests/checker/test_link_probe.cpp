// The test of one address against real servers on the loopback address: web statuses and
// redirections, silent and trickling servers, proxies in the environment, FTP paths, local
// files and addresses that are never tested; and why each verdict was given, with the one
// retry of a busy server and the rules for how long it waits.

#include "checker/LinkProbe.h"
#include "checker/ProbeReason.h"
#include "core/LinkImage.h"
#include "core/VerdictWords.h"
#include "tests/checker/LoopbackServers.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <curl/curl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using mosswick::test::TFtpServer;
using mosswick::test::TRawServer;
using mosswick::test::TWebServer;

namespace {

// Short time-outs, so that a wrong verdict shows as a failure rather than a long wait.
TProbeParams QuickParams(std::chrono::milliseconds total = 5s) {
    TProbeParams params;
    params.Agent = "mosswick-test";
    params.ConnectTimeout = 2s;
    params.TotalTimeout = total;
    params.RetryWait = 100ms;
    return params;
}

class LinkProbeWeb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(InitNetworking());
        server_ = std::make_unique<TWebServer>();
    }
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<TWebServer> server_;
};
std::unique_ptr<TWebServer> LinkProbeWeb::server_;

TEST_F(LinkProbeWeb, FinalStatusDecidesTheVerdict) {
    const struct {
        const char* path;
        bool reachable;
        long status; // -1: the transfer fails, no status to speak of
    } cases[] = {
        {"/status/199", false, -1},  {"/status/200", true, 200},
        {"/redirect", true, 200},    {"/status/301", true, 301},
        {"/status/399", true, 399},  {"/status/400", false, 400},
        {"/status/404", false, 404}, {"/status/500", false, 500},
        {"/loop", false, -1},   // redirected more than twenty times
        {"/tofile", false, -1}, // a redirection to file: is not followed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto outcome = ProbeInternet(server_->Url(c.path), QuickParams());
        EXPECT_EQ(outcome.Reachable, c.reachable) << outcome.Detail;
        if (c.status >= 0) {
            EXPECT_EQ(outcome.Status, c.status);
        }
    }
}

TEST_F(LinkProbeWeb, SendsAgentAcceptAndNoCacheHeaders) {
    ASSERT_TRUE(ProbeInternet(server_->Url("/status/200"), QuickParams()).Reachable);
    EXPECT_EQ(server_->Seen("User-Agent"), "mosswick-test");
    EXPECT_EQ(server_->Seen("Accept"), "text/html,application/xhtml+xml,*/*;q=0.8");
    EXPECT_EQ(server_->Seen("Cache-Control"), "no-cache");
    EXPECT_EQ(server_->Seen("Pragma"), "no-cache");
}

// A check names itself by the executable's file name, in the form crawlers use, so that sites
// which turn away other clients (403, or even 404) answer it as they answer a browser.
TEST_F(LinkProbeWeb, NamesItselfInTheCrawlerForm) {
    EXPECT_EQ(ExecutableFileName(), "test_link_probe");
    const TProbeParams params;
    EXPECT_EQ(params.Agent, "Mozilla/5.0 (compatible; test_link_probe/" MOSSWICK_VERSION
                            "; +https://www.example.org/software/freeware.shtml)");
    for (const auto& [wall, refused] :
         {std::pair{"/botwall/403", imgLinkBlocked}, std::pair{"/botwall/404", imgLinkBroken}}) {
        SCOPED_TRACE(wall);
        EXPECT_EQ(CheckLink(server_->Url(wall), params).Image(), imgLinkOk);
        TProbeParams bare = params;
        bare.Agent = "test_link_probe";
        EXPECT_EQ(CheckLink(server_->Url(wall), bare).Image(), refused);
    }
}

// The child half of the next test: one check with the default identification.
TEST(LinkProbeRenamed, DISABLED_CheckChild) {
    const char* url = std::getenv("MOSSWICK_CHECK_URL");
    ASSERT_NE(url, nullptr);
    ASSERT_TRUE(InitNetworking());
    EXPECT_EQ(CheckLink(url, TProbeParams{}).Image(), imgLinkOk);
}

// A copy of the program under another file name names itself by that name.
TEST_F(LinkProbeWeb, ACopyUnderAnotherNameSendsThatName) {
    mosswick::test::TempFolder folder;
    const std::string copy = folder.pathOf("bookmark-checker");
    std::filesystem::copy_file(QCoreApplication::applicationFilePath().toStdString(), copy);
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("MOSSWICK_CHECK_URL", QString::fromStdString(server_->Url("/status/200")));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QString::fromStdString(copy),
        {"--gtest_filter=LinkProbeRenamed.DISABLED_CheckChild", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    EXPECT_EQ(server_->Seen("User-Agent"),
              "Mozilla/5.0 (compatible; bookmark-checker/" MOSSWICK_VERSION
              "; +https://www.example.org/software/freeware.shtml)");
}

// The verdict comes as soon as the status is known: an endless body is not downloaded and a
// body that never starts is not waited for. A check that read on would run out of time and
// call the page broken.
TEST_F(LinkProbeWeb, StopsOnceTheStatusIsKnown) {
    for (const char* path : {"/endless", "/stall"}) {
        SCOPED_TRACE(path);
        const auto outcome = ProbeInternet(server_->Url(path), QuickParams());
        EXPECT_TRUE(outcome.Reachable) << outcome.Detail;
        EXPECT_EQ(outcome.Reason.Kind, TReasonKind::rkWebStatus) << outcome.Detail;
    }
}

// Text that merely contains "http://" is handed over whole; libcurl must not guess a scheme
// for it and ask a server the bookmark never named.
TEST_F(LinkProbeWeb, AddressWithoutItsOwnSchemeIsBroken) {
    const int before = server_->Requests();
    const std::string text =
        "127.0.0.1:" + std::to_string(server_->Port()) + "/status/200?from=http://x";
    EXPECT_FALSE(CheckLink(text, QuickParams()).Reachable);
    EXPECT_EQ(CheckLink("see " + server_->Url("/status/200"), QuickParams()).Image(),
              imgLinkBroken);
    EXPECT_EQ(server_->Requests(), before);
}

// Sets or clears one environment variable for the life of the object.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~TScopedEnv() {
        if (saved_)
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> saved_;
};

TEST_F(LinkProbeWeb, ProxyInTheEnvironmentIsIgnored) {
    const std::string proxy = "http://127.0.0.1:" + std::to_string(TRawServer::ClosedPort());
    std::vector<std::unique_ptr<TScopedEnv>> env;
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "ALL_PROXY"})
        env.push_back(std::make_unique<TScopedEnv>(name, proxy.c_str()));
    for (const char* name : {"no_proxy", "NO_PROXY"})
        env.push_back(std::make_unique<TScopedEnv>(name, nullptr));
    const auto outcome = ProbeInternet(server_->Url("/status/200"), QuickParams());
    EXPECT_TRUE(outcome.Reachable) << outcome.Detail;
}

// A web server speaking TLS with a certificate that nobody vouches for.
class TSelfSignedServer {
public:
    TSelfSignedServer() : key_(EVP_EC_gen("P-256")), cert_(X509_new()) {
        if (!key_ || !cert_)
            throw std::runtime_error("cannot make a key and a certificate");
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert_), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME* name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert_, name);
        X509_sign(cert_, key_, EVP_sha256());
        server_ = std::make_unique<httplib::SSLServer>(cert_, key_);
        server_->Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/plain");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }
    ~TSelfSignedServer() {
        server_->stop();
        thread_.join();
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    EVP_PKEY* key_;
    X509* cert_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
};

TEST(LinkProbe, UntrustedCertificateIsBroken) {
    ASSERT_TRUE(InitNetworking());
    TSelfSignedServer server;
    const auto outcome = ProbeInternet(server.Url(), QuickParams());
    EXPECT_FALSE(outcome.Reachable);
    EXPECT_EQ(outcome.CurlCode, CURLE_PEER_FAILED_VERIFICATION) << outcome.Detail;
    EXPECT_EQ(outcome.Reason.Kind, TReasonKind::rkCertificate);
    EXPECT_NE(outcome.Reason.Detail.find("certificate"), std::string::npos)
        << outcome.Reason.Detail;
}

TEST(LinkProbe, ClosedPortIsBroken) {
    ASSERT_TRUE(InitNetworking());
    const std::string url = "http://127.0.0.1:" + std::to_string(TRawServer::ClosedPort()) + "/";
    const auto outcome = ProbeInternet(url, QuickParams());
    EXPECT_FALSE(outcome.Reachable);
    EXPECT_EQ(outcome.Status, 0);
}

// A server that takes the connection and then says nothing, or one byte at a time, is given
// up on when the whole check's time-out runs out: not before, and not long after (a busy
// machine adds its delays, hence the room; both servers go on for as long as they are let).
TEST(LinkProbe, SilentOrTricklingServerTimesOut) {
    ASSERT_TRUE(InitNetworking());
    for (auto mode : {TRawServer::rmSilent, TRawServer::rmTrickle}) {
        SCOPED_TRACE(mode == TRawServer::rmSilent ? "silent" : "trickle");
        TRawServer server(mode, 100ms);
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = ProbeInternet(server.Url(), QuickParams(1500ms));
        EXPECT_FALSE(outcome.Reachable);
        EXPECT_EQ(outcome.Reason.Kind, TReasonKind::rkCheckTimeout) << outcome.Detail;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 1400ms);
        EXPECT_LT(took, 1500ms + 10s);
    }
}

TEST(LinkProbe, DefaultTimeOutsGiveAVerdictWithinAMinute) {
    const TProbeParams params;
    EXPECT_LE(params.ConnectTimeout, params.TotalTimeout);
    EXPECT_LT(params.TotalTimeout, 60s);
}

TEST(LinkProbe, FtpPathsThatExistAreWorking) {
    ASSERT_TRUE(InitNetworking());
    mosswick::test::TempFolder root;
    root.createFile("pub/readme.txt", "hello\n");
    root.createFile("empty.txt");
    root.createDir("pub/deeper");
    TFtpServer ftp(root.path());
    const auto found = TReasonKind::rkFtpFound;
    const auto missing = TReasonKind::rkFtpNotFound;
    const struct {
        std::string url;
        bool reachable;
        TReasonKind kind;
    } cases[] = {
        {ftp.Url("/pub/readme.txt"), true, found},
        {ftp.Url("/empty.txt"), true, found},
        {ftp.Url("/pub/"), true, found},
        {ftp.Url("/pub"), true, found},
        {ftp.Url("/pub/deeper"), true, found},
        {ftp.Url("/"), true, found},
        {ftp.Url("/missing.txt"), false, missing},
        {ftp.Url("/pub/missing/"), false, missing},
        {ftp.Url("/missing"), false, missing},
        {"ftp://nobody:wrong@" + ftp.Url("/pub/").substr(6), false, TReasonKind::rkFtpLoginRefused},
    };
    // The server holds a refused login for three seconds before it says so, and for FTP the
    // login is part of connecting: time-outs well beyond that, for a loaded machine.
    TProbeParams params = QuickParams(30s);
    params.ConnectTimeout = 20s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto outcome = ProbeInternet(c.url, params);
        EXPECT_EQ(outcome.Reachable, c.reachable) << outcome.Detail;
        EXPECT_EQ(outcome.Reason.Kind, c.kind) << outcome.Detail;
    }
    // A scheme in capitals is checked as its lower-case form.
    EXPECT_EQ(CheckLink("FTP" + ftp.Url("/pub/readme.txt").substr(3), params).Image(), imgLinkOk);
}

TEST(LinkProbe, ClassifiesBySubstring) {
    const struct {
        const char* url;
        TLinkKind kind;
    } cases[] = {
        {"http://a/", TLinkKind::lkInternet},
        {"https://a/", TLinkKind::lkInternet},
        {"ftp://a/", TLinkKind::lkInternet},
        {"see http://a/", TLinkKind::lkInternet},
        {"file:///tmp/a", TLinkKind::lkFile},
        {"http://a/?next=file:///tmp/a", TLinkKind::lkFile},
        {"HTTP://A/", TLinkKind::lkInternet}, // a scheme's letter case means nothing
        {"Https://a/", TLinkKind::lkInternet},
        {"FTP://a/", TLinkKind::lkInternet},
        {"File:///tmp/a", TLinkKind::lkFile},
        {"Http:/a/", TLinkKind::lkUnsupported},
        {"mailto:someone@example.org", TLinkKind::lkUnsupported},
        {"bookmark", TLinkKind::lkUnsupported},
        {"", TLinkKind::lkUnsupported},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyUrl(c.url), c.kind) << c.url;
}

TEST(LinkProbe, FileAddressBecomesDecodedPath) {
    const struct {
        std::string url;
        std::string path;
    } cases[] = {
        {"file:///tmp/a.html", "/tmp/a.html"},
        {"file:///tmp/a%20b%2Bc.html", "/tmp/a b+c.html"},
        {"file:///", "/"},
        {"file://", ""},
        {"x file:///tmp/a", "///tmp/a"}, // the first seven characters go, whatever they are
        {"file:///" + std::string(2040, 'a'), ""}, // too long for the canonical buffer
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileUrlToPath(c.url), c.path) << c.url;
}

TEST(LinkProbe, FileTestsAndUnsupportedAddresses) {
    mosswick::test::TempFolder root;
    root.createFile("page one.html", "<p>");
    root.createDir("folder");
    const std::string base = "file://" + root.path();
    using K = TReasonKind;
    const struct {
        std::string url;
        int image;
        TReasonKind kind;
        std::string detail;
    } cases[] = {
        {base + "/page%20one.html", imgLinkOk, K::rkFileFound, ""},
        {base + "/folder", imgLinkBroken, K::rkFileIsFolder, ""},
        {base + "/missing.html", imgLinkBroken, K::rkFileMissing, ""},
        {base + "/page%20one.html%00", imgLinkBroken, K::rkFileMissing, ""},
        {"mailto:someone@example.org", imgLinkUnsupported, K::rkNoScheme, ""},
        {"FILE://" + root.path() + "/page%20one.html", imgLinkOk, K::rkFileFound, ""},
        {"mailto:HTTP//example.org/", imgLinkUnsupported, K::rkNoScheme, ""},
        {"bookmark", imgLinkUnsupported, K::rkNoScheme, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const TLinkVerdict verdict = CheckLink(c.url, QuickParams());
        EXPECT_EQ(verdict.Image(), c.image);
        EXPECT_EQ(verdict.Reason.Kind, c.kind);
        EXPECT_EQ(verdict.Reason.Detail, c.detail);
    }
}

// ---- why: the reason of each verdict

TEST_F(LinkProbeWeb, WebAnswersAndRedirections) {
    using K = TReasonKind;
    const struct {
        const char* path;
        TReasonKind kind;
        const char* text;
        bool retried;
    } cases[] = {
        {"/status/404", K::rkWebStatus, "404 Not Found", false},
        {"/redirect", K::rkWebStatus, "200 OK, after 1 redirection", false},
        {"/status/403", K::rkWebStatus,
         "blocked: the site refused an automated check (403 Forbidden); open it to see", false},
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
        const auto before = std::time(nullptr);
        const TLinkVerdict verdict = CheckLink(server_->Url(c.path), QuickParams());
        EXPECT_EQ(verdict.Reason.Kind, c.kind);
        EXPECT_EQ(ReasonText(verdict.Reason), c.text);
        EXPECT_EQ(verdict.Reason.Retried, c.retried);
        EXPECT_GE(verdict.Reason.CheckedAt, before);
    }

    const TCheckReason moved = CheckLink(server_->Url("/redirect"), QuickParams()).Reason;
    EXPECT_EQ(moved.FinalUrl, server_->Url("/status/200"));
    EXPECT_EQ(moved.RedirectStatuses, std::vector<int>{301});
    EXPECT_TRUE(moved.AllPermanent());
    EXPECT_EQ(CheckLink(server_->Url("/status/200"), QuickParams()).Reason.FinalUrl, "");
}

// Where a page moved is kept exactly as the server gave it, however long, up to a limit far
// above what a shortcut holds; beyond that it is kept cut to the limit, which marks it as cut.
TEST_F(LinkProbeWeb, LongMovedAddressesAreKeptAsTheServerGaveThem) {
    for (const std::size_t length : {std::size_t{2129}, std::size_t{5000}}) {
        SCOPED_TRACE(length);
        const TCheckReason reason =
            CheckLink(server_->Url("/moveto/" + std::to_string(length)), QuickParams()).Reason;
        EXPECT_EQ(ReasonText(reason), "200 OK, after 1 redirection");
        EXPECT_EQ(reason.FinalUrl, server_->LongAddress(length));
    }
    TTransferFacts facts;
    facts.Code = CURLE_OK;
    facts.Status = 200;
    facts.RedirectStatuses = {301};
    facts.EffectiveUrl = "http://example.org/" + std::string(3 * kMaxFinalUrlLength, 'x');
    const TCheckReason cut = ReasonForTransfer(facts, "http://example.org/");
    EXPECT_EQ(cut.FinalUrl, facts.EffectiveUrl.substr(0, kMaxFinalUrlLength));
}

// A busy server is asked once more: after the 2 s default (shortened here), or after the wait
// it names itself, and the second answer decides.
TEST_F(LinkProbeWeb, BusyServerIsTriedOnceMore) {
    // The server answers 200 only when asked a second time.
    const auto flaky = CheckLink(server_->Url("/flaky/once"), QuickParams());
    EXPECT_TRUE(flaky.Reachable);
    EXPECT_EQ(ReasonText(flaky.Reason), "200 OK (retried once)");

    const auto start = std::chrono::steady_clock::now();
    const auto busy = CheckLink(server_->Url("/busy/1"), QuickParams());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s); // the server's Retry-After
    EXPECT_TRUE(busy.Reachable);
    EXPECT_TRUE(busy.Reason.Retried);

    // No room left in the time budget for the wait: the first answer stands.
    const auto late = CheckLink(server_->Url("/busy/3"), QuickParams(2s));
    EXPECT_FALSE(late.Reachable);
    EXPECT_FALSE(late.Reason.Retried);
}

// A check told to stop while it waits to ask a busy server again gives up: it does not sit out
// the wait. (It is what lets the close end at once; that bound is tested with the close.) The
// bound here only tells "gave up" from "waited the minute", whatever the load.
TEST_F(LinkProbeWeb, WaitBeforeTheRetryEndsAtOnceWhenToldToStop) {
    auto abort = std::make_shared<std::atomic<bool>>(false);
    TProbeParams params = QuickParams(90s);
    params.RetryWait = 60s;
    params.Abort = abort;
    const int asked = server_->Requests();
    std::thread stopper([&] {
        // Soon after the first request, the check is in its wait (or, if this machine is
        // slow, still reading the answer: it gives up either way).
        while (server_->Requests() == asked)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms);
        *abort = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const TCheckReason reason = CheckLink(server_->Url("/status/503"), params).Reason;
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_FALSE(reason.Retried);
    EXPECT_EQ(server_->Requests(), asked + 1); // never asked again
}

TEST(LinkProbe, AnswersThatAreNotHttpOrAreCutOff) {
    ASSERT_TRUE(InitNetworking());
    {
        TRawServer garbage("hello, this is not a web server\r\n\r\n");
        EXPECT_EQ(CheckLink(garbage.Url(), QuickParams()).Reason.Kind, TReasonKind::rkNotHttp);
    }
    {
        TRawServer reset(TRawServer::rmReset);
        const TCheckReason reason = CheckLink(reset.Url(), QuickParams()).Reason;
        EXPECT_EQ(ReasonText(reason), "the connection was closed or reset (retried once)");
        EXPECT_EQ(reset.Accepted(), 2);
    }
    {
        // A phrase with control characters, format directives and markup, far too long.
        TRawServer hostile("HTTP/1.1 404 Gone\x01\x1b[31m %s%n<b>" + std::string(500, 'x') +
                           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        const TCheckReason reason = CheckLink(hostile.Url(), QuickParams()).Reason;
        EXPECT_EQ(reason.Status, 404);
        EXPECT_EQ(reason.Phrase.size(), kMaxPhraseLength);
        EXPECT_EQ(reason.Phrase.rfind("Gone[31m %s%n<b>xxx", 0), 0u);
    }
}

// A listener whose queue is full and that never accepts: a new connection is never completed.
class TFullQueue {
public:
    TFullQueue() {
        listener_ = TRawServer::ListenOnLoopback(port_);
        ::listen(listener_, 0);
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<std::uint16_t>(port_));
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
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

TEST(LinkProbe, ConnectionFailuresByKind) {
    ASSERT_TRUE(InitNetworking());
    const std::string closed = "http://127.0.0.1:" + std::to_string(TRawServer::ClosedPort()) + "/";
    EXPECT_EQ(CheckLink(closed, QuickParams()).Reason.Kind, TReasonKind::rkConnectionRefused);
    EXPECT_EQ(CheckLink("http://no-such-host.invalid/", QuickParams()).Reason.Kind,
              TReasonKind::rkNameNotFound);

    TRawServer silent(TRawServer::rmSilent);
    EXPECT_EQ(CheckLink(silent.Url(), QuickParams(1s)).Reason.Kind, TReasonKind::rkCheckTimeout);

    TFullQueue full;
    TProbeParams params = QuickParams(3s);
    params.ConnectTimeout = 500ms;
    EXPECT_EQ(CheckLink(full.Url(), params).Reason.Kind, TReasonKind::rkConnectTimeout);

    // After a redirection the last hop tells which: its server silent, or never reached.
    const auto redirectTo = [](const std::string& Url) {
        return "HTTP/1.1 302 Found\r\nLocation: " + Url +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    };
    TRawServer toSilent(redirectTo(silent.Url()));
    EXPECT_EQ(CheckLink(toSilent.Url(), QuickParams(1s)).Reason.Kind, TReasonKind::rkCheckTimeout);
    TRawServer toFull(redirectTo(full.Url()));
    EXPECT_EQ(CheckLink(toFull.Url(), params).Reason.Kind, TReasonKind::rkConnectTimeout);
}

TEST(LinkProbe, RetryDelayFollowsTheServerUpToTenSeconds) {
    const std::time_t now = 1733000000;
    char inFive[64];
    const std::time_t five = now + 5;
    std::strftime(inFive, sizeof inFive, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&five));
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
