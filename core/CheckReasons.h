#pragma once

// Why a link got its verdict: what the check found (a web status, a failure of a given kind),
// the way it went (redirections, a retry) and when it ended. Kept per shortcut beside the
// remembered verdicts, under the same keys and the same letter-case rules.

#include "core/CheckResults.h"
#include "core/KeyedTable.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The numbers are stored in the reasons file: add new kinds at the end, never renumber.
enum class TReasonKind : int {
    rkUnknown = 0,
    rkWebStatus = 1,         // the final web answer's status and phrase
    rkFtpFound = 2,          // the FTP server took the login and has the path
    rkFileFound = 3,         // the local file exists
    rkNameNotFound = 4,      // the host name does not resolve
    rkConnectionRefused = 5, // nothing listens there
    rkConnectTimeout = 6,    // no answer in time while connecting
    rkCheckTimeout = 7,      // connected, yet the whole check ran out of time
    rkCertificate = 8,       // the TLS certificate was refused (Detail: the TLS library's text)
    rkTooManyRedirects = 9,  // a redirection loop or too many redirections
    rkRedirectScheme = 10,   // redirected to an address that is not followed (Detail: its scheme)
    rkConnectionClosed = 11, // the connection was closed or reset before an answer
    rkNotHttp = 12,          // the server's answer is not HTTP
    rkFtpLoginRefused = 13,
    rkFtpNotFound = 14,      // no such file or folder on the FTP server
    rkFileMissing = 15,      // no such local file
    rkFileIsFolder = 16,     // the local path names a folder
    rkNoScheme = 17,         // not checkable: none of the four schemes in the address
    rkSchemeInCapitals = 18, // not checked by an earlier version, which took a scheme in
                             // capitals for none (Detail: as written); read, never given now
    rkBadAddress = 19,       // a scheme is named, but the address cannot be opened as one
    rkOtherFailure = 20,     // anything else (Detail: the network library's text)
    rkAddressCut = 21,       // not checkable: the shortcut file holds a longer address than it
                             // gives back, so what it gives is not the bookmark
    // Not asked: another link of the same host and port had no answer while connecting, twice
    // (Detail: the first of them).
    rkHostTimedOutBefore = 22,
    // Not asked: the same host's name was not found for another link, twice (Detail: the first).
    rkHostNotFoundBefore = 23,
};
inline constexpr int kLastReasonKind = static_cast<int>(TReasonKind::rkHostNotFoundBefore);

// What the final page showed beyond its status, when that changes what the verdict means.
// The numbers are stored: add new signals at the end, never renumber.
enum class TAnswerSignal : int {
    asNone = 0,
    asRefused = 1,      // a status with which sites turn automated checks away: blocked
    asChallenge = 2,    // a bot challenge or browser check instead of the page: blocked
    asParked = 3,       // a parked or for-sale domain page: broken
    asNotFoundPage = 4, // a 2xx page whose title or main heading says "not found": broken
    asFrontPage = 5,    // a deep link redirected to a site's front page: broken
    asLoginPage = 6,    // redirected to the same site's sign-in page: working
    asSoftNotFound = 7, // the site answers a nonsense address with the same dead page: broken
    asPlaceholder = 8,  // what a registrar, host, bare server or resolver shows where a site
                        // used to be: broken
};
inline constexpr int kLastAnswerSignal = static_cast<int>(TAnswerSignal::asPlaceholder);

// A hop on the way to the final answer is either a redirection (3xx) or a page that sent the
// browser on by itself (a Refresh header or <meta http-equiv="refresh">), kept with its own 2xx
// status.
inline bool IsSentOnByPage(int HopStatus) {
    return HopStatus >= 200 && HopStatus <= 299;
}

// Longest reason phrase kept from a server; longer ones are cut.
inline constexpr std::size_t kMaxPhraseLength = 200;
// Longest final address kept as the server gave it: far more than a shortcut gives back, so that
// the report and the tooltips show a long one whole. A longer one is kept cut to exactly this
// many bytes, which marks it as cut: nothing may take it for the address itself.
inline constexpr std::size_t kMaxFinalUrlLength = 8192;

struct TCheckReason {
    TReasonKind Kind = TReasonKind::rkUnknown;
    int Status = 0;                    // web status of the final answer; 0 when none was read
    std::string Phrase;                // its reason phrase, made safe (see SafeServerText)
    std::vector<int> RedirectStatuses; // the status of every redirection followed, in order
    std::string FinalUrl;              // where the redirections led, when not the bookmark
    bool Retried = false;              // a first answer was tried once more
    std::string Detail;                // see the kinds
    TAnswerSignal Signal = TAnswerSignal::asNone; // rkWebStatus only
    bool FetchedIssuer = false; // the server left out its intermediate certificate; it was
                                // fetched from the address the certificate names
    std::int64_t CheckedAt = 0; // when the check ended, seconds since 1970 (UTC)

    int Redirects() const { return static_cast<int>(RedirectStatuses.size()); }
    // True when at least one redirection was followed and every one was permanent (301, 308):
    // the bookmark's address itself has moved.
    bool AllPermanent() const;
    bool operator==(const TCheckReason&) const = default;
};

// Server text made fit to show and to store: control characters dropped, blanks at both ends
// trimmed, cut to Limit bytes without splitting a UTF-8 character (and trimmed again where the
// cut leaves a blank), so that text made safe once stays as it is when made safe again.
std::string SafeServerText(std::string_view Text, std::size_t Limit = kMaxPhraseLength);

// True for the statuses with which sites turn away clients they do not know (401, 403, 429,
// 503): the link may still open in a browser.
bool IsRefusedCheckStatus(int Status);

// True when the site refused the check itself (a refusing status or a challenge page): the link
// is neither working nor broken as far as the check can tell.
bool IsBlockedReason(const TCheckReason& Reason);

// The image a verdict shows: imgLinkBlocked for a broken link whose reason says the site
// refused the check, imgLinkBroken for a blocked one whose reason does not (any more); Image
// itself otherwise.
int ImageForReason(int Image, const TCheckReason* Reason);

// The reasons of the remembered verdicts, under the keys of the check results.
class TCheckReasons : public TKeyedTable<TCheckReason> {};
