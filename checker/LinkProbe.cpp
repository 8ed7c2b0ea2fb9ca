#include "checker/LinkProbe.h"

#include "checker/AnswerMeaning.h"
#include "checker/IssuerFetch.h"
#include "checker/LookupShare.h"
#include "checker/PageReading.h"
#include "checker/ProbeReason.h"
#include "core/HtmlReading.h"
#include "core/LinkImage.h"
#include "core/ProgramInfo.h"
#include "favorites/BrowserAddress.h"
#include "platform/AsciiText.h"
#include "platform/DiskPath.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <curl/curl.h>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Scheme names libcurl may use, for the address itself and for every redirection. A redirect
// to file: or anything else is refused, so a web page cannot make a check read local files.
constexpr const char* kProtocols = "http,https,ftp";

// What a check accepts: pages first, anything else after, as crawlers ask for them.
constexpr const char* kAcceptHeader = "Accept: text/html,application/xhtml+xml,*/*;q=0.8";

// The decoded file address must fit a buffer of this size, terminating NUL included.
constexpr std::size_t kCanonicalBufferSize = 2048;

struct TEasyDeleter {
    void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
};
struct TListDeleter {
    void operator()(curl_slist* List) const { curl_slist_free_all(List); }
};
struct TUrlDeleter {
    void operator()(CURLU* Url) const { curl_url_cleanup(Url); }
};
struct TCharDeleter {
    void operator()(char* Text) const { curl_free(Text); }
};

// The scheme of an address that names one explicitly, in lower case; empty when the address
// is not one libcurl can parse as is. libcurl would otherwise guess "http" for an address
// without a scheme, and a bookmark's text must not be turned into a request it does not name.
std::string ExplicitScheme(const std::string& Url) {
    std::unique_ptr<CURLU, TUrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, Url.c_str(), 0) != CURLUE_OK)
        return {};
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK || !raw)
        return {};
    std::unique_ptr<char, TCharDeleter> scheme(raw);
    return AsciiLowered(scheme.get());
}

// What the callbacks learn while a transfer runs.
struct TTransfer {
    // An FTP address is asked for no body, yet libcurl still passes its size line as data:
    // that data is let through, as nothing more can come.
    bool PassData = false;
    // The transfer was ended on purpose because the final response was known.
    bool Stopped = false;
    const std::atomic<bool>* Abort = nullptr;
    // The final response's header has ended; its page is read when it may change the verdict,
    // until kMaxPageBytes or BodyDeadline.
    bool FinalSeen = false;
    bool WantBody = false;
    std::chrono::milliseconds BodyTimeout{0};
    std::chrono::steady_clock::time_point BodyDeadline;
    std::string Body;
    // The header of the response whose lines are arriving, and the final one's, taken whole
    // when its blank line comes.
    bool InHeader = false;
    TAnswerHead Head;
    TAnswerHead Final;
    // The redirections passed, and the address of the last one.
    std::vector<int> RedirectStatuses;
    std::string Location;
    // The hop (redirections followed before it) whose request last went out on a connection
    // made or reused; -1 before any did.
    CURL* Handle = nullptr;
    long LastHopSent = -1;
};

// The text after a header's colon, without the line break.
std::string_view HeaderValue(std::string_view Line) {
    Line.remove_prefix(std::min(Line.size(), Line.find(':') + 1));
    while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r'))
        Line.remove_suffix(1);
    return Line;
}

// The reason phrase of a status line: what follows the status code.
std::string_view StatusPhrase(std::string_view Line) {
    const auto space = Line.find(' ');
    if (space == std::string_view::npos || Line.size() < space + 5)
        return {};
    Line.remove_prefix(space + 5);
    while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r'))
        Line.remove_suffix(1);
    return Line;
}

long ParseStatusLine(std::string_view Line) {
    const auto space = Line.find(' ');
    if (space == std::string_view::npos)
        return 0;
    long status = 0;
    int digits = 0;
    for (std::size_t i = space + 1; i < Line.size() && digits < 3; ++i, ++digits) {
        const auto c = static_cast<unsigned char>(Line[i]);
        if (!std::isdigit(c))
            return 0;
        status = status * 10 + (c - '0');
    }
    return digits == 3 ? status : 0;
}

// Header lines of every response, redirections and interim answers included. At the blank
// line that ends a final response the transfer is stopped: its status is all a check needs.
size_t OnHeaderLine(char* Data, size_t Size, size_t Count, void* User) {
    auto& transfer = *static_cast<TTransfer*>(User);
    const std::string_view line(Data, Size * Count);
    TAnswerHead& head = transfer.Head;
    if (StartsWithAsciiText(line, "HTTP/")) {
        transfer.InHeader = true;
        head = {};
        head.Status = ParseStatusLine(line);
        // Kept as sent, but short: a server may send a status line of any length. The reason
        // makes the texts of the answer safe (ProbeReason.h).
        head.Phrase = StatusPhrase(line).substr(0, 4 * kMaxPhraseLength);
    } else if (transfer.InHeader && StartsWithAsciiText(line, "Location:")) {
        head.Location = true;
        transfer.Location = HeaderValue(line).substr(0, kMaxLocationLength);
    } else if (transfer.InHeader && StartsWithAsciiText(line, "Retry-After:")) {
        head.RetryAfter = HeaderValue(line).substr(0, 4 * kMaxRetryAfterLength);
    } else if (transfer.InHeader && StartsWithAsciiText(line, "cf-mitigated:")) {
        head.Mitigated = HeaderValue(line).substr(0, 256);
    } else if (transfer.InHeader && StartsWithAsciiText(line, "Content-Type:")) {
        head.ContentType = HeaderValue(line).substr(0, 1024);
    } else if (transfer.InHeader && StartsWithAsciiText(line, "Refresh:")) {
        // One past what is followed, so that a longer one is seen to be too long.
        head.Refresh = HeaderValue(line).substr(0, kMaxLocationLength + 64);
    } else if (transfer.InHeader && (line == "\r\n" || line == "\n")) {
        transfer.InHeader = false;
        const long status = head.Status;
        const bool interim = status >= 100 && status <= 199;
        const bool followed = status >= 300 && status <= 399 && head.Location;
        if (followed)
            transfer.RedirectStatuses.push_back(static_cast<int>(status));
        if (!interim && !followed) {
            transfer.Final = std::move(head);
            transfer.FinalSeen = true;
            transfer.WantBody =
                IsPageWorthReading(status) && IsPageContentType(transfer.Final.ContentType);
            if (!transfer.WantBody) {
                transfer.Stopped = true;
                return 0; // ends the transfer with CURLE_WRITE_ERROR; the status stays readable
            }
            transfer.BodyDeadline = std::chrono::steady_clock::now() + transfer.BodyTimeout;
        }
    }
    return Size * Count;
}

// Progress of a transfer: a non-zero answer ends it, which is how a check told to stop gives
// up, and how a page that comes too slowly is cut off at what has come.
int OnProgress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<TTransfer*>(User);
    if (transfer.Abort && transfer.Abort->load())
        return 1;
    if (transfer.WantBody && std::chrono::steady_clock::now() >= transfer.BodyDeadline) {
        transfer.Stopped = true;
        return 1;
    }
    return 0;
}

// A hop's connection is up and its request about to go out.
int OnRequestReady(void* User, char*, char*, int, int) {
    auto& transfer = *static_cast<TTransfer*>(User);
    long hop = 0;
    if (curl_easy_getinfo(transfer.Handle, CURLINFO_REDIRECT_COUNT, &hop) == CURLE_OK)
        transfer.LastHopSent = hop;
    return CURL_PREREQFUNC_OK;
}

// Body data: kept up to kMaxPageBytes when the page may change the verdict. Otherwise the
// first byte means the final status is known (the header stop covers almost every case; this
// one catches the rest), so nothing is downloaded.
size_t OnData(char* Data, size_t Size, size_t Count, void* User) {
    auto& transfer = *static_cast<TTransfer*>(User);
    const std::size_t length = Size * Count;
    if (transfer.PassData)
        return length;
    if (transfer.WantBody) {
        transfer.Body.append(Data, std::min(length, kMaxPageBytes - transfer.Body.size()));
        if (transfer.Body.size() < kMaxPageBytes)
            return length;
    }
    transfer.Stopped = true;
    return 0;
}

struct TMultiDeleter {
    void operator()(CURLM* Multi) const { curl_multi_cleanup(Multi); }
};

// Runs the transfer to its end. Without an abort flag it is libcurl's own blocking run; with
// one, the transfer is driven here and the flag looked at every tenth of a second, so that a
// check waiting on a silent server stops at once when told to, not at the next progress call.
CURLcode Perform(CURL* Easy, const std::atomic<bool>* Abort) {
    if (!Abort)
        return curl_easy_perform(Easy);
    std::unique_ptr<CURLM, TMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), Easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (running && !Abort->load()) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running && curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == Easy)
            result = message->data.result;
    }
    curl_multi_remove_handle(multi.get(), Easy);
    return result;
}

// What the reason of the verdict needs from a transfer that has run.
void RecordFacts(CURL* Handle, TTransfer& Transfer, TTransferFacts& Attempt) {
    Attempt.Final = std::move(Transfer.Final);
    Attempt.Body = std::move(Transfer.Body);
    Attempt.Location = std::move(Transfer.Location);
    Attempt.RedirectStatuses = std::move(Transfer.RedirectStatuses);
    // A redirection that was seen but not followed (too many, a scheme not allowed) is no hop.
    long followed = 0;
    if (curl_easy_getinfo(Handle, CURLINFO_REDIRECT_COUNT, &followed) == CURLE_OK &&
        followed >= 0 && static_cast<std::size_t>(followed) < Attempt.RedirectStatuses.size())
        Attempt.RedirectStatuses.resize(static_cast<std::size_t>(followed));
    // libcurl's connect time is the first hop's: after a redirection, what tells whether the
    // last hop reached its server is whether its request went out.
    curl_off_t connectTime = 0;
    Attempt.Connected = followed > 0 ? Transfer.LastHopSent == followed
                                     : curl_easy_getinfo(Handle, CURLINFO_CONNECT_TIME_T,
                                                         &connectTime) == CURLE_OK &&
                                           connectTime > 0;
    char* effective = nullptr;
    if (curl_easy_getinfo(Handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        Attempt.EffectiveUrl = effective;
}

// A list of lines for libcurl; false when memory ran out.
bool AppendLines(std::unique_ptr<curl_slist, TListDeleter>& List,
                 const std::vector<std::string>& Lines) {
    for (const std::string& line : Lines) {
        curl_slist* grown = curl_slist_append(List.get(), line.c_str());
        if (!grown)
            return false;
        (void)List.release(); // the same list, now one line longer
        List.reset(grown);
    }
    return true;
}

TTransferFacts RunTransfer(const std::string& Url, bool FtpNoBody, const TProbeParams& Params,
                           std::chrono::milliseconds TotalTimeout, TChainHelp& Help) {
    TTransferFacts attempt;
    std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
    if (!easy)
        return attempt;
    CURL* h = easy.get();

    // Caches on the way are told to ask the server, so the verdict is its present answer.
    std::unique_ptr<curl_slist, TListDeleter> headers;
    std::unique_ptr<curl_slist, TListDeleter> resolve;
    if (!AppendLines(headers, {"Cache-Control: no-cache", "Pragma: no-cache", kAcceptHeader}) ||
        !AppendLines(resolve, Params.Resolve))
        return attempt;

    std::array<char, CURL_ERROR_SIZE> error{};
    TTransfer transfer;
    transfer.PassData = FtpNoBody;
    transfer.Abort = Params.Abort.get();
    transfer.Handle = h;
    transfer.BodyTimeout = Params.BodyTimeout;

    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, Url.c_str());
    set(CURLOPT_ERRORBUFFER, error.data());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, kProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    // An empty proxy name turns proxies off, whatever the environment says.
    set(CURLOPT_PROXY, "");
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_USERAGENT, Params.Agent.c_str());
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Params.ConnectTimeout.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, TotalTimeout.count())));
    set(CURLOPT_HEADERFUNCTION, &OnHeaderLine);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, &OnData);
    set(CURLOPT_WRITEDATA, &transfer);
    if (FtpNoBody)
        set(CURLOPT_NOBODY, 1L);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
    set(CURLOPT_XFERINFODATA, &transfer);
    set(CURLOPT_PREREQFUNCTION, &OnRequestReady);
    set(CURLOPT_PREREQDATA, &transfer);
    if (!Params.CaFile.empty())
        set(CURLOPT_CAINFO, Params.CaFile.c_str());
    if (resolve)
        set(CURLOPT_RESOLVE, resolve.get());
    if (Params.Lookups && Params.Lookups->Handle())
        set(CURLOPT_SHARE, Params.Lookups->Handle());
    if (!ok)
        return attempt;
    // Without OpenSSL under libcurl the chain is checked as libcurl does it, with no help.
    (void)InstallChainHelp(h, Help);

    const CURLcode code = Perform(h, Params.Abort.get());
    attempt.Code = code;
    // Once the final header is in, whatever ends the page (its cap, its time, a cut connection)
    // leaves the status to trust; a check told to stop has no verdict to trust.
    attempt.Stopped = transfer.FinalSeen && !(Params.Abort && Params.Abort->load());
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &attempt.Status);
    char* scheme = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme)
        attempt.Ftp = StartsWithAsciiText(scheme, "ftp") && std::string_view(scheme).size() == 3;
    attempt.Error = error.data();
    if (attempt.Error.empty())
        attempt.Error = curl_easy_strerror(code);
    RecordFacts(h, transfer, attempt);
    return attempt;
}

} // namespace

bool InitNetworking() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        PrepareHtmlParser(); // the workers read pages with it
        ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return ready;
}

std::string ExecutableFileName() {
    std::array<char, 4096> buffer{};
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    const std::string_view path(buffer.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string CrawlerUserAgent(std::string_view AgentName) {
    return "Mozilla/5.0 (compatible; " + std::string(AgentName) + "/" + ProgramVersion + "; +" +
           ProgramPage + ")";
}

TLinkKind ClassifyUrl(std::string_view Url) {
    // A scheme's letter case means nothing: "HTTP://" is "http://".
    const std::string lowered = AsciiLowered(Url);
    if (lowered.find("file:///") != std::string::npos)
        return TLinkKind::lkFile;
    for (std::string_view scheme : {"ftp://", "http://", "https://"})
        if (lowered.find(scheme) != std::string::npos)
            return TLinkKind::lkInternet;
    return TLinkKind::lkUnsupported;
}

std::string FileUrlToPath(std::string_view Url) {
    const QByteArray decoded =
        QByteArray::fromPercentEncoding(QByteArray(Url.data(), static_cast<qsizetype>(Url.size())));
    if (static_cast<std::size_t>(decoded.size()) >= kCanonicalBufferSize)
        return {};
    constexpr qsizetype kSchemeLength = 7; // "file://"
    if (decoded.size() <= kSchemeLength)
        return {};
    return decoded.mid(kSchemeLength).toStdString();
}

bool LinkFileExists(const std::string& Path) {
    // A decoded %00 would otherwise cut the path short and test another name.
    return Path.find('\0') == std::string::npos && FileExists(Path);
}

bool LinkFolderExists(const std::string& Path) {
    struct stat info {};
    return !Path.empty() && Path.find('\0') == std::string::npos &&
           ::stat(Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// One test of the address: the transfer, and for an FTP folder named without its closing slash
// the second ask as a folder, within Budget.
TTransferFacts TestOnce(const std::string& Url, bool Ftp, const TProbeParams& Params,
                        std::chrono::milliseconds Budget, TChainHelp& Help) {
    const auto start = std::chrono::steady_clock::now();
    TTransferFacts attempt = RunTransfer(Url, Ftp, Params, Budget, Help);
    // An FTP folder named without its closing slash is first asked for as a file; it exists
    // all the same, so it is asked for once more as a folder, within the same time budget.
    if (Ftp && attempt.Code == CURLE_REMOTE_FILE_NOT_FOUND && !Url.empty() && Url.back() != '/') {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (spent < Budget)
            attempt = RunTransfer(Url + "/", true, Params, Budget - spent, Help);
    }
    return attempt;
}

// Waits Delay in short slices, so that a check told to stop gives up at once. False when it
// was told to stop.
bool WaitUnlessAborted(std::chrono::milliseconds Delay, const std::atomic<bool>* Abort) {
    constexpr std::chrono::milliseconds kSlice{50};
    const auto until = std::chrono::steady_clock::now() + Delay;
    for (;;) {
        if (Abort && Abort->load())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kSlice, until - now));
    }
}

// The first issuer a certificate names that this check has not tried yet, fetched and parsed;
// empty when there is none to be had. At most kMaxIssuerAddresses are tried, each within what
// is Left of the check's time, looked at again before each.
std::vector<TCertificate> FetchNextIssuer(X509* Certificate, std::vector<std::string>& Tried,
                                          const TProbeParams& Params,
                                          const std::function<std::chrono::milliseconds()>& Left) {
    int fetched = 0;
    for (const std::string& address : CaIssuerAddresses(Certificate)) {
        if (!IsIssuerFetchAddress(address) ||
            std::find(Tried.begin(), Tried.end(), address) != Tried.end())
            continue; // not fetched; or an issuer that names itself, or one already fetched
        const std::chrono::milliseconds timeout = IssuerFetchTimeout(Left());
        if (fetched == kMaxIssuerAddresses || timeout.count() <= 0 ||
            (Params.Abort && Params.Abort->load()))
            break;
        ++fetched;
        Tried.push_back(address);
        const TIssuerFetchParams fetch{Params.Agent, Params.Resolve, timeout, Params.Abort.get()};
        std::vector<TCertificate> issuers =
            ParseIssuerCertificates(FetchIssuerBytes(address, fetch));
        if (!issuers.empty())
            return issuers;
    }
    return {};
}

// A chain that failed only for want of an issuer the server left out is checked again with the
// issuers the certificates name, fetched, as untrusted intermediates: one level up each round.
TTransferFacts WithFetchedIssuers(TTransferFacts Attempt, const std::string& Url,
                                  const TProbeParams& Params, TChainHelp& Help,
                                  const std::function<std::chrono::milliseconds()>& Left) {
    std::vector<std::string> tried;
    for (int round = 0; round < kMaxFetchedIssuers && Help.LacksIssuer &&
                        Attempt.Code == CURLE_PEER_FAILED_VERIFICATION && Left().count() > 0;
         ++round) {
        std::vector<TCertificate> issuers =
            FetchNextIssuer(Help.LacksIssuer.get(), tried, Params, Left);
        if (issuers.empty() || Left().count() <= 0)
            break;
        for (TCertificate& issuer : issuers)
            Help.Intermediates.push_back(std::move(issuer));
        Help.LacksIssuer.reset();
        Attempt = TestOnce(Url, false, Params, Left(), Help);
    }
    return Attempt;
}

// Target resolved against the address of the page that named it; empty unless the result is an
// http or https address (a page may name javascript:, data: or file: as well).
std::string ResolvedWebAddress(const std::string& Base, const std::string& Target) {
    std::unique_ptr<CURLU, TUrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, Base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_URL, Target.c_str(), 0) != CURLUE_OK)
        return {};
    char* raw = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK || !raw)
        return {};
    std::unique_ptr<char, TCharDeleter> address(raw);
    const std::string resolved = address.get();
    const std::string scheme = ExplicitScheme(resolved);
    return scheme == "http" || scheme == "https" ? resolved : std::string();
}

// True when Text holds "refresh" in any letter case: only then is a page read for one.
bool MayHoldRefresh(std::string_view Text) {
    constexpr std::string_view kWord = "refresh";
    return std::search(Text.begin(), Text.end(), kWord.begin(), kWord.end(), [](char A, char B) {
               return std::tolower(static_cast<unsigned char>(A)) == B;
           }) != Text.end();
}

// Where the final page of Attempt sends the browser on by itself, soon enough to count as a
// redirection: its Refresh header, else the <meta http-equiv="refresh"> of its head. Empty when
// nowhere a check may follow.
std::string PageRefreshTarget(const TTransferFacts& Attempt, const std::string& Url) {
    if (!Attempt.Finished() || Attempt.Ftp || Attempt.Status < 200 || Attempt.Status > 299)
        return {};
    std::optional<TRefresh> refresh;
    if (!Attempt.Final.Refresh.empty())
        refresh = ReadRefresh(Attempt.Final.Refresh, kMaxLocationLength);
    else if (IsPageContentType(Attempt.Final.ContentType) && MayHoldRefresh(Attempt.Body))
        refresh = ReadRefresh(ReadPage(Attempt.Body, Attempt.Final.ContentType).Refresh,
                              kMaxLocationLength);
    if (!refresh || refresh->Delay > kMaxRefreshDelay)
        return {};
    return ResolvedWebAddress(Attempt.EffectiveUrl.empty() ? Url : Attempt.EffectiveUrl,
                              refresh->Target);
}

// Follows the pages that send the browser on by themselves, as redirections are followed:
// within the same limit of hops, counted together with them, and the check's time. A page's hop
// is kept with the page's own status. A loop ends at the limit as a redirection loop does.
TTransferFacts FollowPageRefreshes(TTransferFacts Attempt, const std::string& Url,
                                   const TProbeParams& Params,
                                   const std::function<std::chrono::milliseconds()>& Left) {
    for (std::string target = PageRefreshTarget(Attempt, Url); !target.empty();
         target = PageRefreshTarget(Attempt, Url)) {
        std::vector<int> hops = std::move(Attempt.RedirectStatuses);
        hops.push_back(static_cast<int>(Attempt.Status));
        if (hops.size() > static_cast<std::size_t>(kMaxRedirects)) {
            Attempt.Code = CURLE_TOO_MANY_REDIRECTS;
            Attempt.Stopped = false;
            Attempt.RedirectStatuses = std::move(hops);
            break;
        }
        const std::chrono::milliseconds left = Left();
        if (left.count() <= 0 || (Params.Abort && Params.Abort->load())) {
            Attempt.Code = CURLE_OPERATION_TIMEDOUT;
            Attempt.Stopped = false;
            Attempt.RedirectStatuses = std::move(hops);
            break;
        }
        TChainHelp help;
        TTransferFacts next = TestOnce(target, false, Params, left, help);
        hops.insert(hops.end(), next.RedirectStatuses.begin(), next.RedirectStatuses.end());
        next.RedirectStatuses = std::move(hops);
        if (next.EffectiveUrl.empty())
            next.EffectiveUrl = target;
        Attempt = std::move(next);
        if (Attempt.RedirectStatuses.size() > static_cast<std::size_t>(kMaxRedirects)) {
            Attempt.Code = CURLE_TOO_MANY_REDIRECTS;
            Attempt.Stopped = false;
            break;
        }
    }
    return Attempt;
}

// What the site answers for MissingUrl, within Budget; a status of 0 when no answer came.
TMissingPageAnswer AskMissingPage(const std::string& MissingUrl, const TProbeParams& Params,
                                  std::chrono::milliseconds Budget) {
    TMissingPageAnswer answer;
    answer.Url = MissingUrl;
    if (Budget.count() <= 0)
        return answer;
    TChainHelp help;
    const TTransferFacts facts = RunTransfer(MissingUrl, false, Params, Budget, help);
    if (!facts.Finished() || facts.Ftp)
        return answer;
    answer.Status = facts.Status;
    answer.FinalUrl = facts.EffectiveUrl.empty() ? MissingUrl : facts.EffectiveUrl;
    if (IsPageContentType(facts.Final.ContentType) && !facts.Body.empty())
        answer.Page = ReadPage(facts.Body, facts.Final.ContentType);
    return answer;
}

// The site's answer for a missing page, from the run's memory or asked for now.
std::optional<TMissingPageAnswer>
MissingPageOf(const std::string& Url, const TProbeParams& Params,
              const std::function<std::chrono::milliseconds()>& Left) {
    const std::string address =
        MissingPageAddress(Url, static_cast<unsigned>(std::random_device{}()));
    if (address.empty())
        return std::nullopt;
    const auto ask = [&] { return AskMissingPage(address, Params, Left()); };
    if (!Params.MissingPages)
        return ask();
    return Params.MissingPages->Get(SiteKeyOf(Url), ask, Params.Abort.get());
}

} // namespace

TProbeOutcome ProbeInternet(const std::string& Url, const TProbeParams& Params) {
    TProbeOutcome outcome;
    const std::string scheme = ExplicitScheme(Url);
    if (scheme != "http" && scheme != "https" && scheme != "ftp") {
        outcome.CurlCode = CURLE_URL_MALFORMAT;
        outcome.Detail = "not an http, https or ftp address";
        outcome.Reason.Kind = TReasonKind::rkBadAddress;
        return outcome;
    }
    const bool ftp = scheme == "ftp";
    const auto start = std::chrono::steady_clock::now();
    const auto spent = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    };
    const std::function<std::chrono::milliseconds()> left = [&] {
        return Params.TotalTimeout - spent();
    };
    TChainHelp help;
    TTransferFacts attempt = WithFetchedIssuers(
        TestOnce(Url, ftp, Params, Params.TotalTimeout, help), Url, Params, help, left);

    // A busy server or a reset connection gets one more try, after the wait the server asks
    // for, as long as the check's time budget leaves room for it.
    bool retried = false;
    const bool busy =
        attempt.Finished() && !attempt.Ftp &&
        (attempt.Status == 429 || (attempt.Status == 503 && !attempt.Final.RetryAfter.empty()));
    if (WorthRetrying(attempt) && !(busy && Params.BusyToCaller)) {
        const auto delay =
            RetryDelay(attempt.Final.RetryAfter, Params.RetryWait, std::time(nullptr));
        if (spent() + delay < Params.TotalTimeout && WaitUnlessAborted(delay, Params.Abort.get())) {
            attempt = TestOnce(Url, ftp, Params, left(), help);
            retried = true;
        }
    }
    attempt.FetchedIssuer =
        !help.Intermediates.empty() && attempt.Code != CURLE_PEER_FAILED_VERIFICATION;
    attempt = FollowPageRefreshes(std::move(attempt), Url, Params, left);

    outcome.CurlCode = attempt.Code;
    outcome.Detail = attempt.Error;
    outcome.RetryAfter = attempt.Final.RetryAfter;
    TAnswerSignal signal = TAnswerSignal::asNone;
    if (attempt.Finished() && attempt.Ftp) {
        // The login was taken and the path was found (or its data began to flow).
        outcome.Reachable = true;
    } else if (attempt.Finished()) {
        const std::string finalUrl = attempt.EffectiveUrl.empty() ? Url : attempt.EffectiveUrl;
        TFinalAnswer answer{Url,
                            finalUrl,
                            attempt.Status,
                            static_cast<int>(attempt.RedirectStatuses.size()),
                            attempt.Final.Mitigated,
                            attempt.Final.ContentType,
                            attempt.Body};
        TAnswerOutcome judged = JudgeAnswer(answer);
        if (WantsMissingPageAnswer(judged.Signal, Url)) {
            // Its failure changes nothing: the page is judged as if it had not been asked.
            if (const auto missing = MissingPageOf(Url, Params, left)) {
                answer.Missing = &*missing;
                judged = JudgeAnswer(answer);
            }
        }
        outcome.Status = attempt.Status;
        outcome.Reachable = judged.Reachable;
        outcome.Blocked = judged.Blocked;
        signal = judged.Signal;
    }
    outcome.Reason = ReasonForTransfer(attempt, Url, signal);
    outcome.Reason.Retried = retried;
    return outcome;
}

std::optional<TMissingPageAnswer>
TMissingPageAnswers::Get(const std::string& Key, const std::function<TMissingPageAnswer()>& Ask,
                         const std::atomic<bool>* Abort) {
    std::promise<TMissingPageAnswer> promise;
    std::shared_future<TMissingPageAnswer> answer;
    bool mine = false;
    {
        std::lock_guard lock(FMutex);
        auto [at, added] = FAnswers.try_emplace(Key);
        if (added) {
            at->second = promise.get_future().share();
            mine = true;
        }
        answer = at->second;
    }
    if (mine) {
        // Whatever happens, the threads waiting for it get an answer.
        TMissingPageAnswer asked;
        try {
            asked = Ask();
            FAsked.fetch_add(1);
        } catch (...) {
        }
        promise.set_value(std::move(asked));
        return answer.get();
    }
    while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (Abort && Abort->load())
            return std::nullopt;
    }
    return answer.get();
}

int TMissingPageAnswers::Asked() const {
    return FAsked.load();
}

int TLinkVerdict::Image() const {
    if (Unsupported)
        return imgLinkUnsupported;
    if (Blocked)
        return imgLinkBlocked;
    return Reachable ? imgLinkOk : imgLinkBroken;
}

TLinkVerdict CheckLink(const std::string& Url, const TProbeParams& Params) {
    TLinkVerdict verdict;
    switch (ClassifyUrl(Url)) {
    case TLinkKind::lkFile: {
        const std::string path = FileUrlToPath(Url);
        verdict.Reachable = LinkFileExists(path);
        verdict.Reason.Kind = verdict.Reachable        ? TReasonKind::rkFileFound
                              : LinkFolderExists(path) ? TReasonKind::rkFileIsFolder
                                                       : TReasonKind::rkFileMissing;
        break;
    }
    case TLinkKind::lkInternet: {
        // Asked for in the form a server sends back, so that "HTTP://" in a bookmark is not
        // taken for a redirection to "http://"; the bookmark itself keeps its letters.
        TProbeOutcome outcome = ProbeInternet(WithLowerCaseScheme(Url), Params);
        verdict.Reachable = outcome.Reachable;
        verdict.Blocked = outcome.Blocked;
        verdict.Reason = std::move(outcome.Reason);
        verdict.RetryAfter = std::move(outcome.RetryAfter);
        break;
    }
    case TLinkKind::lkUnsupported:
        verdict.Unsupported = true;
        verdict.Reason = ReasonForUnsupported();
        break;
    }
    verdict.Reason.CheckedAt = static_cast<std::int64_t>(std::time(nullptr));
    return verdict;
}
