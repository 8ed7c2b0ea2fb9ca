// Whole checks against servers of our own on host names of their own (resolved to the loopback
// address by the check's resolver entries): pages that still answer for dead links, sites that
// refuse automated checks, sign-in redirections, pages that come slowly, and TLS servers that
// leave out their intermediate certificate.

#include "checker/IssuerFetch.h"
#include "checker/LinkProbe.h"
#include "core/LinkImage.h"
#include "core/VerdictWords.h"
#include "tests/checker/LoopbackServers.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <span>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

using namespace std::chrono_literals;
using mosswick::test::TRawServer;

namespace {

struct TAnswer {
    TAnswer() = default;
    TAnswer(int Status, std::string Body, std::string Location = {}, std::string Header = {},
            std::string Type = "text/html; charset=utf-8")
        : Status(Status), Body(std::move(Body)), Location(std::move(Location)),
          Header(std::move(Header)), Type(std::move(Type)) {}
    int Status = 200;
    std::string Body;
    std::string Location;
    std::string Header; // "Name: value", or empty
    std::string Type;
};

std::string Page(const std::string& Title, const std::string& Body = "<p>Hello</p>") {
    return "<!DOCTYPE html><html><head><title>" + Title + "</title></head><body>" + Body +
           "</body></html>";
}

// One web server for many host names: each answer is found by the Host header and the path; a
// path not served gets the host's answer for "HOST/*" when there is one, else a bare 404. An
// answer of type "endless" is a page that never ends.
class TSitesServer {
public:
    TSitesServer() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::string host = req.get_header_value("Host");
            host = host.substr(0, host.find(':'));
            std::lock_guard lock(mutex_);
            ++asked_[host + req.path];
            auto it = answers_.find(host + req.path);
            if (it == answers_.end())
                it = answers_.find(host + "/*");
            if (it == answers_.end()) {
                res.status = 404;
                return;
            }
            const TAnswer& answer = it->second;
            res.status = answer.Status;
            if (!answer.Location.empty())
                res.set_header("Location", answer.Location);
            if (!answer.Header.empty()) {
                const auto colon = answer.Header.find(':');
                res.set_header(answer.Header.substr(0, colon), answer.Header.substr(colon + 2));
            }
            if (answer.Type == "endless") {
                res.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink& sink) {
                    static const std::string block = "<p>" + std::string(64 * 1024, 'x');
                    return sink.write(block.data(), block.size());
                });
                return;
            }
            res.set_content(answer.Body, answer.Type);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TSitesServer() {
        server_.stop();
        thread_.join();
    }
    void Serve(const std::string& HostAndPath, TAnswer Answer) {
        std::lock_guard lock(mutex_);
        answers_[HostAndPath] = std::move(Answer);
    }
    int Asked(const std::string& HostAndPath) {
        std::lock_guard lock(mutex_);
        return asked_[HostAndPath];
    }
    // How many requests came for paths that start with Prefix ("HOST/PATH").
    int AskedStartingWith(const std::string& Prefix) {
        std::lock_guard lock(mutex_);
        int count = 0;
        for (const auto& [path, times] : asked_)
            count += path.starts_with(Prefix) ? times : 0;
        return count;
    }
    std::string Url(const std::string& HostAndPath) const {
        const auto slash = HostAndPath.find('/');
        return mosswick::test::HostUrl(HostAndPath.substr(0, slash), port_,
                                       HostAndPath.substr(slash));
    }
    std::string Entry(const std::string& Host) const {
        return mosswick::test::LoopbackEntry(Host, port_);
    }
    int Port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, TAnswer> answers_;
    std::map<std::string, int> asked_;
};

const char* const kHosts[] = {"live.test",           "parked.test",   "parked2.test", "gone.test",
                              "www.hugedomains.com", "shop.test",     "old.test",     "new.test",
                              "wall.test",           "notfound.test", "aia.test",
                              "fine.test",           "soft.test",     "spa.test",
                              "expired.test",        "front.test",    "sendall.test",
                              "ref.test",            "slowmiss.test"};

class PageVerdicts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(InitNetworking());
        sites_ = std::make_unique<TSitesServer>();
        TSitesServer& s = *sites_;
        const auto moved = [&](int Status, const std::string& To) {
            return TAnswer(Status, "", s.Url(To));
        };
        s.Serve("live.test/", {200, Page("Live shop")});
        s.Serve("live.test/lost", {200, Page("Lost and Found | Live shop")});
        s.Serve("live.test/deep/page", {200, Page("A deep page")});
        s.Serve("live.test/slash", moved(301, "live.test/slash/"));
        s.Serve("live.test/slash/", {200, Page("Slash")});
        s.Serve("live.test/report.pdf", {200, "404 Page not found", "", "", "application/pdf"});
        // Parked domains: by their words, by the parking service's script, by a market they
        // send visitors to.
        s.Serve("parked.test/", {200, Page("parked.test is for sale! Get in touch")});
        s.Serve("parked2.test/",
                {200, Page("parked2.test", "<script src=\"http://www.sedoparking.com/frmpark/"
                                           "parked2.test/park.js\"></script>")});
        s.Serve("gone.test/", moved(302, "www.hugedomains.com/domain_profile.cfm?d=gone.test"));
        s.Serve("www.hugedomains.com/domain_profile.cfm", {200, Page("Buy gone.test")});
        // Pages that say they were not found, in three languages and by the bare number.
        s.Serve("notfound.test/en", {200, Page("Page Not Found - Example")});
        s.Serve("notfound.test/de", {200, Page("Beispiel", "<h1>Seite nicht gefunden</h1>")});
        s.Serve("notfound.test/ja", {200, Page("ページが見つかりません | 例")});
        s.Serve("notfound.test/number", {200, Page("404")});
        // The site answers nonsense with a page of its own, not with these: their words decide.
        s.Serve("notfound.test/*", {200, Page("Example", "<h1>Nothing here yet</h1>")});
        // Far down the page: read when within the first 64 KB, not beyond.
        s.Serve("notfound.test/late", {200, "<html><head><!--" + std::string(40000, ' ') +
                                                "--><title>Page not found</title></head></html>"});
        s.Serve("notfound.test/toolate",
                {200, "<html><head><!--" + std::string(70000, ' ') +
                          "--><title>Page not found</title></head></html>"});
        // Deep links sent to a front page, and the redirections that are not such a case.
        s.Serve("shop.test/", {200, Page("Shop")});
        s.Serve("shop.test/products/gone", moved(301, "shop.test/"));
        s.Serve("shop.test/index.html", moved(301, "shop.test/"));
        s.Serve("shop.test/home", moved(302, "shop.test/"));
        s.Serve("shop.test/en/", moved(302, "shop.test/"));
        s.Serve("old.test/blog/2019/post", moved(301, "new.test/"));
        s.Serve("new.test/", {200, Page("New")});
        // A sign-in page of the same site.
        s.Serve("shop.test/account", moved(302, "shop.test/login?next=/account"));
        s.Serve("shop.test/login", {200, Page("Sign in", "<form method=post><input "
                                                         "type=password name=p></form>")});
        // Sites that turn the check away.
        s.Serve("wall.test/challenge",
                {403, Page("Just a moment..."), "", "cf-mitigated: challenge"});
        s.Serve("wall.test/browsercheck",
                {503, Page("Just a moment...", "<form id=\"challenge-form\"></form>")});
        s.Serve("wall.test/login", {401, Page("Unauthorized")});
        s.Serve("wall.test/999", {999, "", "", "", "text/plain"});
        s.Serve("wall.test/busy", {429, Page("Too many"), "", "Retry-After: 0"});
        s.Serve("wall.test/404", {404, Page("Not Found")});
        s.Serve("wall.test/410", {410, Page("Gone")});
    }
    static void TearDownTestSuite() { sites_.reset(); }

    static TProbeParams Params() {
        TProbeParams params;
        params.Agent = "mosswick-test";
        params.ConnectTimeout = 2s;
        params.TotalTimeout = 8s;
        params.RetryWait = 100ms;
        for (const char* host : kHosts)
            params.Resolve.push_back(sites_->Entry(host));
        return params;
    }

    // A page of the sites server ("HOST/PATH"), and the verdict and reason its check gives.
    struct TPageCase {
        const char* where;
        int image;
        std::string text;
    };
    static void ExpectVerdicts(std::span<const TPageCase> Cases) {
        for (const TPageCase& c : Cases) {
            SCOPED_TRACE(c.where);
            const TLinkVerdict verdict = CheckLink(sites_->Url(c.where), Params());
            EXPECT_EQ(verdict.Image(), c.image);
            EXPECT_EQ(ReasonText(verdict.Reason), c.text);
        }
    }

    static std::unique_ptr<TSitesServer> sites_;
};
std::unique_ptr<TSitesServer> PageVerdicts::sites_;

TEST_F(PageVerdicts, EachOutcomeWithItsReason) {
    const TPageCase cases[] = {
        {"live.test/", imgLinkOk, "200 OK"},
        {"live.test/lost", imgLinkOk, "200 OK"},
        {"live.test/slash", imgLinkOk, "200 OK, after 1 redirection"},
        {"live.test/report.pdf", imgLinkOk, "200 OK"},
        {"parked.test/", imgLinkBroken, "parked domain: the page offers the domain for sale"},
        {"parked2.test/", imgLinkBroken, "parked domain: the page offers the domain for sale"},
        {"gone.test/", imgLinkBroken,
         "parked domain: the page offers the domain for sale, after 1 redirection"},
        {"notfound.test/en", imgLinkBroken, "the page says it was not found (200 OK)"},
        {"notfound.test/de", imgLinkBroken, "the page says it was not found (200 OK)"},
        {"notfound.test/ja", imgLinkBroken, "the page says it was not found (200 OK)"},
        {"notfound.test/number", imgLinkBroken, "the page says it was not found (200 OK)"},
        {"notfound.test/late", imgLinkBroken, "the page says it was not found (200 OK)"},
        {"notfound.test/toolate", imgLinkOk, "200 OK"},
        {"shop.test/products/gone", imgLinkBroken,
         "sent to the site's front page: the page itself is gone, after 1 redirection"},
        {"old.test/blog/2019/post", imgLinkBroken,
         "sent to the site's front page: the page itself is gone, after 1 redirection"},
        {"shop.test/", imgLinkOk, "200 OK"},
        {"shop.test/index.html", imgLinkOk, "200 OK, after 1 redirection"},
        {"shop.test/home", imgLinkOk, "200 OK, after 1 redirection"},
        {"shop.test/en/", imgLinkOk, "200 OK, after 1 redirection"},
        {"shop.test/account", imgLinkOk,
         "sent to the site's sign-in page (200 OK); it opens once signed in, after 1 redirection"},
        {"wall.test/challenge", imgLinkBlocked,
         "blocked: the site refused an automated check (403 Forbidden, a browser check); open it "
         "to see"},
        {"wall.test/browsercheck", imgLinkBlocked,
         "blocked: the site refused an automated check (503 Service Unavailable, a browser "
         "check); open it to see (retried once)"},
        {"wall.test/login", imgLinkBlocked,
         "blocked: the site refused an automated check (401 Unauthorized); open it to see"},
        {"wall.test/999", imgLinkBlocked,
         "blocked: the site refused an automated check (999 Internal Server Error); open it to "
         "see"},
        {"wall.test/busy", imgLinkBlocked,
         "blocked: the site refused an automated check (429 Too Many Requests); open it to see "
         "(retried once)"},
        {"wall.test/404", imgLinkBroken, "404 Not Found"},
        {"wall.test/410", imgLinkBroken, "410 Gone"},
    };
    ExpectVerdicts(cases);
    // The dead ends that were right before stay right: no such host, nothing listening.
    EXPECT_EQ(CheckLink("http://nosuch.invalid/", Params()).Image(), imgLinkBroken);
    const std::string closed = "http://127.0.0.1:" + std::to_string(TRawServer::ClosedPort()) + "/";
    EXPECT_EQ(CheckLink(closed, Params()).Image(), imgLinkBroken);
}

// The site's own answer for an address that surely does not exist decides what a page's words
// cannot: live pages that look dead stay working, and the page a site gives every missing path
// is a dead end.
TEST_F(PageVerdicts, TheSiteAnswerForAMissingPageDecides) {
    TSitesServer& s = *sites_;
    const auto moved = [&](int Status, const std::string& To) {
        return TAnswer(Status, "", s.Url(To));
    };
    // A live site that answers nonsense with a real 404: its pages exist, whatever they say.
    s.Serve("fine.test/tv/not-found-the-series", {200, Page("Not Found", "<h1>Not Found</h1>")});
    s.Serve("fine.test/help/errors", {200, Page("How to fix a page not found error")});
    s.Serve("fine.test/servers/nginx", {200, Page("Welcome to nginx!")});
    s.Serve("fine.test/hosting/suspended", {200, Page("Account suspended | Hosting help")});
    s.Serve("fine.test/old", moved(301, "fine.test/"));
    s.Serve("fine.test/", {200, Page("Fine")});
    // A site that answers every missing path with one "not found" page that repeats the path.
    s.Serve("soft.test/*", {200, Page("Oops", "<h1>Page not found</h1><p>Nothing at this "
                                              "address.</p>")});
    s.Serve("soft.test/articles/live", {200, Page("An article", "<p>Words.</p>")});
    // A single-page application: one shell for every path.
    s.Serve("spa.test/*", {200, Page("App", "<div id=root></div><script src=/app.js></script>")});
    // A dead site's placeholder for every path.
    s.Serve("expired.test/*", {200, Page("This domain has expired", "<p>Renew it now.</p>")});
    // A live front page that shows a redirect notice.
    s.Serve("front.test/", {200, Page("Redirecting...", "<p>You are being redirected to our new "
                                                        "shop.</p>")});
    // A site that sends every missing path to its front page.
    s.Serve("sendall.test/", {200, Page("Home")});
    s.Serve("sendall.test/*", moved(302, "sendall.test/"));

    const TPageCase cases[] = {
        {"fine.test/tv/not-found-the-series", imgLinkOk, "200 OK"},
        {"fine.test/help/errors", imgLinkOk, "200 OK"},
        {"fine.test/servers/nginx", imgLinkOk, "200 OK"},
        {"fine.test/hosting/suspended", imgLinkOk, "200 OK"},
        {"fine.test/gone/away", imgLinkBroken, "404 Not Found"},
        {"soft.test/articles/gone", imgLinkBroken,
         "the site answers every missing page with this page (soft 404)"},
        {"soft.test/articles/live", imgLinkOk, "200 OK"},
        {"spa.test/users/42", imgLinkOk, "200 OK"},
        {"spa.test/", imgLinkOk, "200 OK"},
        {"expired.test/blog/post.html", imgLinkBroken,
         "the site answers every missing page with this page (soft 404)"},
        {"expired.test/", imgLinkBroken,
         "placeholder page: the site that was here is gone (200 OK)"},
        {"front.test/", imgLinkOk, "200 OK"},
        {"sendall.test/products/42", imgLinkBroken,
         "the site answers every missing page with this page (soft 404), after 1 redirection"},
    };
    ExpectVerdicts(cases);
    // A front page alone is never compared: no nonsense was asked for on spa.test's or
    // expired.test's front page check, nor for live pages with nothing to compare.
    EXPECT_EQ(s.AskedStartingWith("spa.test/mw"), 0);
    EXPECT_EQ(s.AskedStartingWith("soft.test/articles/mw"), 1);
}

// The nonsense request is asked once per site in a run, however many links and threads need it,
// and never when no page needs it; one that never ends changes nothing and stays within the
// check's limits.
TEST_F(PageVerdicts, MissingPageIsAskedOncePerSiteAndRun) {
    TSitesServer& s = *sites_;
    constexpr int kHostCount = 50;
    constexpr int kLinksPerHost = 20;
    std::vector<std::string> hosts;
    TProbeParams params = Params();
    for (int h = 0; h < kHostCount; ++h) {
        const std::string host = "site" + std::to_string(h) + ".test";
        hosts.push_back(host);
        params.Resolve.push_back(s.Entry(host));
        for (int i = 0; i < kLinksPerHost; ++i)
            s.Serve(host + "/p/" + std::to_string(i),
                    {200, Page(i % 5 == 0 ? "Page not found" : "Page " + std::to_string(i))});
    }
    const auto runAll = [&](const std::vector<std::string>& Hosts) {
        params.MissingPages = std::make_shared<TMissingPageAnswers>();
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&] {
                for (int n; (n = next++) < static_cast<int>(Hosts.size()) * kLinksPerHost;)
                    (void)CheckLink(
                        s.Url(Hosts[n / kLinksPerHost] + "/p/" + std::to_string(n % kLinksPerHost)),
                        params);
            });
        for (auto& thread : threads)
            thread.join();
        return params.MissingPages->Asked();
    };
    // 1,000 links on 50 sites, a "not found" title on one page in five: one request per site.
    EXPECT_EQ(runAll(hosts), kHostCount);
    int sent = 0;
    for (const std::string& host : hosts)
        sent += s.AskedStartingWith(host + "/p/mw");
    EXPECT_EQ(sent, kHostCount);

    // A missing page that never ends: read up to its cap and time, and the words decide.
    s.Serve("slowmiss.test/*", {200, "", "", "", "endless"});
    s.Serve("slowmiss.test/a/b", {200, Page("Page not found")});
    TProbeParams quick = Params();
    quick.BodyTimeout = 1s;
    const auto start = std::chrono::steady_clock::now();
    const TLinkVerdict verdict = CheckLink(s.Url("slowmiss.test/a/b"), quick);
    EXPECT_EQ(verdict.Image(), imgLinkBroken);
    EXPECT_EQ(ReasonText(verdict.Reason), "the page says it was not found (200 OK)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, quick.TotalTimeout);
}

// Pages that send the browser on by themselves are followed as redirections; what a browser
// would not follow, or a check must not, is not.
TEST_F(PageVerdicts, PagesThatSendTheBrowserOn) {
    TSitesServer& s = *sites_;
    const auto refreshing = [](const std::string& Content) {
        return TAnswer(200, "<html><head><meta http-equiv=\"Refresh\" content=\"" + Content +
                                "\"><title>Moved</title></head><body>Moved</body></html>");
    };
    s.Serve("ref.test/", {200, Page("Ref home")});
    s.Serve("ref.test/target", {200, Page("Target")});
    s.Serve("ref.test/meta", refreshing("0; url=/target"));
    s.Serve("ref.test/quoted", refreshing("3;URL='target'"));
    s.Serve("ref.test/header", {200, Page("Moved"), "", "Refresh: 1; url=" + s.Url("ref.test/dead")});
    s.Serve("ref.test/later", refreshing("30; url=/target"));
    s.Serve("ref.test/script", refreshing("0; url=javascript:alert(1)"));
    s.Serve("ref.test/data", refreshing("0; url=data:text/html,hello"));
    s.Serve("ref.test/file", refreshing("0; url=file:///etc/passwd"));
    s.Serve("ref.test/loop-a", refreshing("0; url=/loop-b"));
    s.Serve("ref.test/loop-b", refreshing("0; url=/loop-a"));
    s.Serve("ref.test/huge",
            {200, Page("Moved"), "", "Refresh: 0; url=/" + std::string(10 * 1024, 'x')});
    s.Serve("ref.test/in-body", {200, Page("Body", "<meta http-equiv=refresh content=0;url=/dead>")});
    s.Serve("ref.test/deep/gone", refreshing("0; url=/"));
    s.Serve("ref.test/self", refreshing("5"));
    const std::string target = s.Url("ref.test/target");
    const TPageCase cases[] = {
        {"ref.test/meta", imgLinkOk, "200 OK, sent on by the page itself to " + target},
        {"ref.test/quoted", imgLinkOk, "200 OK, sent on by the page itself to " + target},
        {"ref.test/header", imgLinkBroken,
         "404 Not Found, sent on by the page itself to " + s.Url("ref.test/dead")},
        {"ref.test/later", imgLinkOk, "200 OK"},
        {"ref.test/script", imgLinkOk, "200 OK"},
        {"ref.test/data", imgLinkOk, "200 OK"},
        {"ref.test/file", imgLinkOk, "200 OK"},
        {"ref.test/huge", imgLinkOk, "200 OK"},
        {"ref.test/in-body", imgLinkOk, "200 OK"},
        {"ref.test/deep/gone", imgLinkBroken,
         "sent to the site's front page: the page itself is gone, sent on by the page itself "
         "to " + s.Url("ref.test/")},
        {"ref.test/self", imgLinkOk, "200 OK"},
    };
    ExpectVerdicts(cases);
    // A loop ends at the redirection limit, as one of redirections does.
    const TLinkVerdict loop = CheckLink(s.Url("ref.test/loop-a"), Params());
    EXPECT_EQ(loop.Image(), imgLinkBroken);
    EXPECT_EQ(loop.Reason.Kind, TReasonKind::rkTooManyRedirects);
    EXPECT_LE(s.Asked("ref.test/loop-a") + s.Asked("ref.test/loop-b"), kMaxRedirects + 2);
}

// A server that sends its header at once and then its page one byte a second.
class TTricklingPage {
public:
    TTricklingPage() {
        listener_ = TRawServer::ListenOnLoopback(port_);
        thread_ = std::thread([this] {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            char buffer[4096];
            (void)::recv(fd, buffer, sizeof buffer, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                     "Content-Length: 100000\r\n\r\n<html><title>Page not";
            ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
            for (int i = 0; i < 60 && !stopping_; ++i) {
                std::this_thread::sleep_for(1s);
                if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1)
                    break;
            }
            ::close(fd);
        });
    }
    ~TTricklingPage() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST_F(PageVerdicts, SlowPageIsReadOnlyForItsTime) {
    TTricklingPage server;
    TProbeParams params = Params();
    params.BodyTimeout = 2s;
    const auto start = std::chrono::steady_clock::now();
    const TLinkVerdict verdict = CheckLink(server.Url(), params);
    // The status decides; what came of the page in its time says nothing more.
    EXPECT_EQ(verdict.Image(), imgLinkOk);
    EXPECT_EQ(ReasonText(verdict.Reason), "200 OK");
    // Ended by the page's own limit (2 s), never by the whole check's (8 s): the 6 s between
    // leave room for a loaded machine and the checked build.
    EXPECT_LT(std::chrono::steady_clock::now() - start, params.TotalTimeout);
}

// ---- certificates

struct TKeyDeleter {
    void operator()(EVP_PKEY* Key) const { EVP_PKEY_free(Key); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyDeleter>;

struct TIdentity {
    TKey Key;
    TCertificate Certificate;
};

// A certificate for Name, signed by Issuer (itself when none), with the extensions given in
// OpenSSL's configuration syntax.
TIdentity MakeIdentity(const std::string& Name, const TIdentity* Issuer,
                       const std::vector<std::pair<int, std::string>>& Extensions) {
    TIdentity identity{TKey(EVP_EC_gen("P-256")), TCertificate(X509_new())};
    X509* cert = identity.Certificate.get();
    X509_set_version(cert, 2);
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, identity.Key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(Name.c_str()), -1, -1, 0);
    X509* issuerCert = Issuer ? Issuer->Certificate.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuerCert, cert, nullptr, nullptr, 0);
    auto all = Extensions;
    all.emplace_back(NID_subject_key_identifier, "hash");
    if (Issuer)
        all.emplace_back(NID_authority_key_identifier, "keyid:always");
    for (const auto& [nid, value] : all) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (!extension)
            throw std::runtime_error("bad extension " + value);
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(cert, Issuer ? Issuer->Key.get() : identity.Key.get(), EVP_sha256());
    return identity;
}

TIdentity MakeAuthority(const std::string& Name, const TIdentity* Issuer) {
    return MakeIdentity(Name, Issuer,
                        {{NID_basic_constraints, "critical,CA:TRUE"},
                         {NID_key_usage, "critical,keyCertSign,cRLSign"}});
}

TIdentity MakeServer(const std::string& Host, const TIdentity& Issuer, const std::string& Aia) {
    std::vector<std::pair<int, std::string>> extensions = {{NID_basic_constraints, "CA:FALSE"},
                                                           {NID_subject_alt_name, "DNS:" + Host},
                                                           {NID_ext_key_usage, "serverAuth"}};
    if (!Aia.empty())
        extensions.emplace_back(NID_info_access, "caIssuers;URI:" + Aia);
    return MakeIdentity(Host, &Issuer, extensions);
}

std::string Der(X509* Certificate) {
    unsigned char* bytes = nullptr;
    const int length = i2d_X509(Certificate, &bytes);
    std::string der(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
    OPENSSL_free(bytes);
    return der;
}

std::string Pem(X509* Certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(bio.get(), Certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// A TLS server for Host that sends the certificate chain in ChainFile (PEM, leaf first).
class TTlsSite {
public:
    TTlsSite(const std::string& ChainFile, const std::string& KeyFile)
        : server_(ChainFile.c_str(), KeyFile.c_str()) {
        server_.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("Secure"), "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TTlsSite() {
        server_.stop();
        thread_.join();
    }
    // The site of Host with the certificate of Leaf, sent with the certificates in Beyond (PEM).
    static TTlsSite For(mosswick::test::TempFolder& Folder, const std::string& Host,
                        const TIdentity& Leaf, const std::string& Beyond = {}) {
        const std::string chainFile = Folder.pathOf(Host + ".pem");
        const std::string keyFile = Folder.pathOf(Host + ".key");
        WriteFile(chainFile, Pem(Leaf.Certificate.get()) + Beyond);
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(keyFile.c_str(), "w"), BIO_free);
        PEM_write_bio_PrivateKey(bio.get(), Leaf.Key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        bio.reset();
        return TTlsSite(chainFile, keyFile);
    }
    int Port() const { return port_; }

private:
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(PageVerdicts, LeftOutIntermediateIsFetchedFromItsIssuerAddress) {
    mosswick::test::TempFolder folder;
    const TIdentity root = MakeAuthority("Test Root", nullptr);
    const TIdentity intermediate = MakeAuthority("Test Intermediate", &root);
    const TIdentity strangerRoot = MakeAuthority("Stranger Root", nullptr);
    const TIdentity stranger = MakeAuthority("Test Intermediate", &strangerRoot);
    sites_->Serve("aia.test/int.der",
                  {200, Der(intermediate.Certificate.get()), "", "", "application/pkix-cert"});
    sites_->Serve("aia.test/int.pem",
                  {200, Pem(intermediate.Certificate.get()), "", "", "application/x-pem-file"});
    sites_->Serve("aia.test/stranger.der",
                  {200, Der(stranger.Certificate.get()), "", "", "application/pkix-cert"});
    sites_->Serve("aia.test/notacert", {200, "hello", "", "", "text/plain"});
    sites_->Serve("aia.test/huge",
                  {200, std::string(10 * 1024 * 1024, '\x30'), "", "", "application/pkix-cert"});
    sites_->Serve("aia.test/loop", {302, "", sites_->Url("aia.test/loop")});
    const auto aia = [&](const std::string& Path) { return sites_->Url("aia.test" + Path); };

    const std::string rootFile = folder.pathOf("root.pem");
    WriteFile(rootFile, Pem(root.Certificate.get()));
    const struct {
        const char* name;
        std::string aiaAddress;
        bool sendIntermediate;
        bool works;
        bool fetched;
        const TIdentity* signer = nullptr; // the leaf's issuer; the trusted one when nil
    } cases[] = {
        {"full chain", aia("/int.der"), true, true, false},
        {"leaf alone, DER issuer", aia("/int.der"), false, true, true},
        {"leaf alone, PEM issuer", aia("/int.pem"), false, true, true},
        {"issuer not signed by the root", aia("/stranger.der"), false, false, false, &stranger},
        {"issuer of another key", aia("/stranger.der"), false, false, false},
        {"not a certificate", aia("/notacert"), false, false, false},
        {"ten megabytes", aia("/huge"), false, false, false},
        {"redirection loop", aia("/loop"), false, false, false},
        {"file address", "file:///etc/ssl/certs/ca-certificates.crt", false, false, false},
        {"ftp address", "ftp://aia.test/int.der", false, false, false},
        {"no address", "", false, false, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = "tls" + std::to_string(++index) + ".test";
        const TIdentity leaf = MakeServer(host, c.signer ? *c.signer : intermediate, c.aiaAddress);
        TTlsSite site = TTlsSite::For(
            folder, host, leaf, c.sendIntermediate ? Pem(intermediate.Certificate.get()) : "");
        TProbeParams params = Params();
        params.CaFile = rootFile;
        params.Resolve.push_back(mosswick::test::LoopbackEntry(host, site.Port()));
        const std::string url = "https://" + host + ":" + std::to_string(site.Port()) + "/";
        const TLinkVerdict verdict = CheckLink(url, params);
        EXPECT_EQ(verdict.Image(), c.works ? imgLinkOk : imgLinkBroken)
            << ReasonText(verdict.Reason);
        EXPECT_EQ(verdict.Reason.FetchedIssuer, c.fetched);
        if (c.fetched) {
            EXPECT_EQ(ReasonText(verdict.Reason),
                      "200 OK (the server left out its intermediate certificate; it was fetched "
                      "from the issuer's address)");
        }
        if (!c.works) {
            EXPECT_EQ(verdict.Reason.Kind, TReasonKind::rkCertificate);
        }
    }
    // Each issuer address was asked for once, however many checks needed it.
    EXPECT_EQ(sites_->Asked("aia.test/int.der"), 1);
    EXPECT_EQ(sites_->Asked("aia.test/stranger.der"), 1);
}

// The Authority Information Access value of a certificate naming each of Addresses.
std::string IssuerAddresses(const std::vector<std::string>& Addresses) {
    std::string joined;
    for (const std::string& address : Addresses)
        joined += (joined.empty() ? "" : ",caIssuers;URI:") + address;
    return joined;
}

// A certificate may name any number of issuer addresses: two are tried, and the check's own time
// limit holds however slowly they answer.
TEST_F(PageVerdicts, IssuerFetchesTakeFromTheCheckOwnTime) {
    mosswick::test::TempFolder folder;
    const TIdentity root = MakeAuthority("Test Root", nullptr);
    const TIdentity intermediate = MakeAuthority("Test Intermediate", &root);
    const std::string rootFile = folder.pathOf("root.pem");
    WriteFile(rootFile, Pem(root.Certificate.get()));
    TRawServer silent(TRawServer::rmSilent);
    std::vector<std::string> missing;
    std::vector<std::string> silentOnes;
    for (int i = 1; i <= 12; ++i) {
        missing.push_back(sites_->Url("aia.test/missing" + std::to_string(i)));
        silentOnes.push_back(silent.Url("/silent" + std::to_string(i)));
    }
    const auto check = [&](const std::string& Host, const std::vector<std::string>& Addresses,
                           std::chrono::milliseconds Limit) {
        const TIdentity leaf = MakeServer(Host, intermediate, IssuerAddresses(Addresses));
        TTlsSite site = TTlsSite::For(folder, Host, leaf);
        TProbeParams params = Params();
        params.CaFile = rootFile;
        params.TotalTimeout = Limit;
        params.Resolve.push_back(mosswick::test::LoopbackEntry(Host, site.Port()));
        const auto start = std::chrono::steady_clock::now();
        const TLinkVerdict verdict =
            CheckLink("https://" + Host + ":" + std::to_string(site.Port()) + "/", params);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(verdict.Image(), imgLinkBroken);
        EXPECT_EQ(verdict.Reason.Kind, TReasonKind::rkCertificate);
        return took;
    };

    // Twelve that answer at once that they have nothing: the first two are asked, no more.
    check("many.test", missing, 8s);
    for (std::size_t i = 0; i < missing.size(); ++i)
        EXPECT_EQ(sites_->Asked("aia.test/missing" + std::to_string(i + 1)), i < 2 ? 1 : 0) << i;

    // Twelve that never answer, within a limit shorter than one fetch's own: the first fetch
    // takes what is left of it, and none follows. The check's end within its limit is what the
    // user is promised: it ends before one fetch given its own time would, which leaves 3 s over
    // the limit for a loaded machine and the sanitizer build.
    static_assert(kIssuerFetchTimeout >= 2s + 3s);
    const auto took = check("silent.test", silentOnes, 2s);
    EXPECT_EQ(silent.Accepted(), 1);
    EXPECT_LT(took, kIssuerFetchTimeout);
}

TEST(IssuerFetch, EachFetchTakesWhatIsLeftOfTheCheckTime) {
    const struct {
        std::chrono::milliseconds Left;
        std::chrono::milliseconds Timeout;
    } cases[] = {
        {40s, kIssuerFetchTimeout},
        {5s, kIssuerFetchTimeout},
        {4999ms, 4999ms},
        {kLeastIssuerFetchTime, kLeastIssuerFetchTime},
        {kLeastIssuerFetchTime - 1ms, 0ms},
        {0ms, 0ms},
        {-3s, 0ms},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IssuerFetchTimeout(c.Left), c.Timeout) << c.Left.count();
}

TEST(IssuerFetch, ParsesTheFormsCertificatesArePublishedIn) {
    const TIdentity root = MakeAuthority("Root", nullptr);
    const TIdentity other = MakeAuthority("Other", &root);
    X509* cert = root.Certificate.get();
    EXPECT_EQ(ParseIssuerCertificates(Der(cert)).size(), 1u);
    EXPECT_EQ(ParseIssuerCertificates(Pem(cert)).size(), 1u);
    EXPECT_EQ(ParseIssuerCertificates(Pem(cert) + Pem(other.Certificate.get())).size(), 2u);
    EXPECT_TRUE(ParseIssuerCertificates("").empty());
    EXPECT_TRUE(ParseIssuerCertificates("-----BEGIN CERTIFICATE-----\nnonsense\n").empty());
    EXPECT_TRUE(ParseIssuerCertificates(Der(cert).substr(0, 100)).empty());
    EXPECT_TRUE(ParseIssuerCertificates(std::string(kMaxIssuerBytes + 1, '\x30')).empty());
    // The addresses a certificate names, whatever their scheme; only http ones are fetched.
    const TIdentity named = MakeServer("a.test", root, "http://x.test/a.der");
    EXPECT_EQ(CaIssuerAddresses(named.Certificate.get()),
              std::vector<std::string>{"http://x.test/a.der"});
    EXPECT_TRUE(CaIssuerAddresses(cert).empty());
    EXPECT_EQ(FetchIssuerBytes("file:///etc/hostname", {}), "");
    EXPECT_EQ(FetchIssuerBytes("ftp://127.0.0.1/x", {}), "");
}

} // namespace
