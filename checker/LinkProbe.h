#pragma once

// The test of one bookmarked address, with no thread and no window: which kind of address it
// is, whether a local file exists, and what a web or FTP server answers. The link check worker
// runs these on its own thread.

#include "checker/AnswerMeaning.h"
#include "core/CheckReasons.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TLookupShare;

// Sets up libcurl, and the HTML parser the checks read pages with, for the whole process. Called
// once at start-up, before any worker thread exists; further calls do nothing. False when libcurl
// could not be set up.
bool InitNetworking();

// The running executable's file name, with extension and without folder: the name the checks
// give to the servers as their user agent.
std::string ExecutableFileName();

enum class TLinkKind { lkFile, lkInternet, lkUnsupported };

// Kind of an address, by a search anywhere in it that takes no heed of ASCII letter case:
// "file:///" first, then "ftp://", "http://" or "https://"; anything else is not tested.
TLinkKind ClassifyUrl(std::string_view Url);

// The local path a file address names: the address with its percent escapes decoded (nothing
// is escaped), less its first seven characters, so that the third slash of "file:///" starts
// the path. Empty when the decoded address does not fit the 2048-byte buffer the check uses.
std::string FileUrlToPath(std::string_view Url);

// True when Path names an existing regular file; false for a folder, a missing name, an empty
// path or a path with a NUL byte in it.
bool LinkFileExists(const std::string& Path);
// True when Path names an existing folder (the reason a file address is broken).
bool LinkFolderExists(const std::string& Path);

// What a check calls itself: the agent name (the executable's file name) in the form that sites
// accept from well-behaved crawlers, "Mozilla/5.0 (compatible; NAME/VERSION; +PAGE)". It
// never pretends to be a browser.
std::string CrawlerUserAgent(std::string_view AgentName);

// What sites answer for a page that does not exist, one answer per scheme, host and port,
// asked for once in a run of checks and kept for every other link of the site. The run's
// checking threads share it.
class TMissingPageAnswers {
public:
    // The answer kept under Key; when none is, Ask gives it and it is kept. Ask runs once per Key
    // however many threads want the answer at once: the others wait for it, or until Abort is
    // raised (then nothing).
    std::optional<TMissingPageAnswer> Get(const std::string& Key,
                                          const std::function<TMissingPageAnswer()>& Ask,
                                          const std::atomic<bool>* Abort);
    // How many answers were asked for.
    int Asked() const;

private:
    std::mutex FMutex;
    std::map<std::string, std::shared_future<TMissingPageAnswer>> FAnswers;
    std::atomic<int> FAsked{0};
};

// How an Internet test is made. The time-outs bound how long a silent or trickling server can
// hold a check; tests shorten them. A raised Abort flag ends a test under way within a tenth of
// a second, with no verdict to trust.
struct TProbeParams {
    std::string Agent = CrawlerUserAgent(ExecutableFileName());
    std::chrono::milliseconds ConnectTimeout{std::chrono::seconds(20)};
    std::chrono::milliseconds TotalTimeout{std::chrono::seconds(40)};
    std::shared_ptr<const std::atomic<bool>> Abort;
    // The wait before the one retry when the server names none.
    std::chrono::milliseconds RetryWait{std::chrono::seconds(2)};
    // How long the start of a page may take to arrive once its status is known; what has come
    // by then is read. Within TotalTimeout all the same.
    std::chrono::milliseconds BodyTimeout{std::chrono::seconds(5)};
    // Trusted roots in place of the system's store (a PEM file); empty: the system's.
    std::string CaFile;
    // Host names resolved to fixed addresses, "host:port:address" (CURLOPT_RESOLVE).
    std::vector<std::string> Resolve;
    // The run's memory of how sites answer missing pages; nil: asked for by each check alone.
    // The request for a missing page is made inside the check of the link that needs it, so it
    // passes whatever per-host limit that check passed.
    std::shared_ptr<TMissingPageAnswers> MissingPages;
    // Name look-ups shared with the run's other checks; nil: each check looks names up alone.
    std::shared_ptr<TLookupShare> Lookups;
    // A 429, or a 503 with Retry-After, is not tried again here: the caller keeps the host's
    // pace and checks the link again itself, after the wait the answer asks for.
    bool BusyToCaller = false;
};

inline constexpr int kMaxRedirects = 20;
// The longest wait, in seconds, before a page sends the browser on by itself (a Refresh header
// or <meta http-equiv="refresh">) that is still followed as a redirection: a page that waits
// longer is meant to be read first.
inline constexpr double kMaxRefreshDelay = 10;

struct TProbeOutcome {
    bool Reachable = false;
    bool Blocked = false; // the site refused the check: neither working nor broken
    long Status = 0;      // HTTP status of the final response; 0 when none was read
    int CurlCode = 0;     // libcurl's result, for diagnostics
    std::string Detail;   // libcurl's error text, for diagnostics
    TCheckReason Reason;
    std::string RetryAfter; // the final answer's Retry-After, as sent (cut short)
};

// Opens a web or FTP address directly (no proxy, no cache) and reads the final status. HTTP
// and HTTPS: a page that sends the browser on by itself within kMaxRefreshDelay seconds is
// followed as a redirection; working when the final response's status is 200 to 399, unless its
// page says otherwise (see JudgeAnswer: blocked when the site refuses automated checks, broken
// when a page answers for a dead one, compared when need be with the site's answer for an
// address that surely does not exist); the start of a page is read for that, at most
// kMaxPageBytes.
// FTP: working when the server takes the login and the path exists. Everything else is broken.
// Never throws for anything the server does.
TProbeOutcome ProbeInternet(const std::string& Url, const TProbeParams& Params);

struct TLinkVerdict {
    bool Unsupported = false;
    bool Reachable = false;
    bool Blocked = false;
    TCheckReason Reason; // why, and when the check ended
    std::string RetryAfter; // the final web answer's Retry-After, as sent (cut short)
    int Image() const;   // imgLinkUnsupported, imgLinkOk, imgLinkBlocked or imgLinkBroken
};

// The whole test of one address: classification, then the file or the Internet test (of the
// address with its scheme in lower case).
TLinkVerdict CheckLink(const std::string& Url, const TProbeParams& Params);
