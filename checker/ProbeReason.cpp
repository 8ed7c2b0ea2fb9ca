/*
 * Sorts what a transfer left behind into the reason shown for a link, and sets the terms of the
 * one retry. ReasonForTransfer splits on Finished: a final answer gives an FTP or web status
 * reason, and otherwise FailureKind turns libcurl's code into a kind, which then decides the
 * detail text. WorthRetrying and RetryDelay work from the answer's status or code and from the
 * Retry-After text. Nothing is remembered between calls.
 */
#include "checker/ProbeReason.h"

#include "favorites/BrowserAddress.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>

namespace {

// CURLE_SSL_CONNECT_ERROR is not in the list, so a handshake that ends with that code becomes
// rkOtherFailure, with libcurl's text.
bool IsCertificateFailure(int Code) {
    switch (Code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

// The address of the last redirection the server asked for, made safe.
std::string RedirectAddress(const TTransferFacts& Facts) {
    return SafeServerText(Facts.Location, kMaxLocationLength);
}

// Meant for a transfer that is not Finished: CURLE_OK has no case here and would come out as
// rkOtherFailure.
TReasonKind FailureKind(const TTransferFacts& Facts) {
    const int code = Facts.Code;
    if (IsCertificateFailure(code))
        return TReasonKind::rkCertificate;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return TReasonKind::rkNameNotFound;
    case CURLE_COULDNT_CONNECT:
        return TReasonKind::rkConnectionRefused;
    case CURLE_OPERATION_TIMEDOUT:
        // libcurl gives one code for both timeouts. Connected speaks of the last hop, so a
        // redirection to a silent host is a connect timeout even though the first host answered.
        return Facts.Connected ? TReasonKind::rkCheckTimeout : TReasonKind::rkConnectTimeout;
    case CURLE_TOO_MANY_REDIRECTS:
        return TReasonKind::rkTooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Either a redirection to a scheme that is not followed, or an answer that is not HTTP
        // at all (libcurl refuses the headerless HTTP/0.9 this way).
        return RedirectAddress(Facts).empty() ? TReasonKind::rkNotHttp
                                              : TReasonKind::rkRedirectScheme;
    case CURLE_WEIRD_SERVER_REPLY:
        return TReasonKind::rkNotHttp;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return TReasonKind::rkConnectionClosed;
    case CURLE_LOGIN_DENIED:
        return TReasonKind::rkFtpLoginRefused;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED: // the server would not change into the folder
    case CURLE_FTP_COULDNT_RETR_FILE:
        return TReasonKind::rkFtpNotFound;
    case CURLE_URL_MALFORMAT:
        return TReasonKind::rkBadAddress;
    default:
        return TReasonKind::rkOtherFailure;
    }
}

} // namespace

bool TTransferFacts::Finished() const {
    // Ending a transfer on purpose can leave an error in Code, so Stopped has to count as well.
    return Code == CURLE_OK || Stopped;
}

TCheckReason ReasonForTransfer(const TTransferFacts& Facts, const std::string& Url,
                               TAnswerSignal Signal) {
    TCheckReason reason;
    reason.RedirectStatuses = Facts.RedirectStatuses;
    // Done before the split below, so failures keep the address too. The comparison is exact: a
    // difference in letter case alone fills FinalUrl.
    if (!Facts.EffectiveUrl.empty() && Facts.EffectiveUrl != Url)
        // Kept exactly as the server led there, so that nothing takes a changed or cut address
        // for the page's own (see kMaxFinalUrlLength).
        reason.FinalUrl = Facts.EffectiveUrl.substr(0, kMaxFinalUrlLength);
    if (Facts.Finished()) {
        if (Facts.Ftp) {
            reason.Kind = TReasonKind::rkFtpFound;
            return reason;
        }
        reason.Kind = TReasonKind::rkWebStatus;
        reason.Status = static_cast<int>(Facts.Status);
        reason.Phrase = SafeServerText(Facts.Final.Phrase);
        reason.FetchedIssuer = Facts.FetchedIssuer;
        reason.Signal = Signal;
        return reason;
    }
    reason.Kind = FailureKind(Facts);
    switch (reason.Kind) {
    // With statuses 301 and 302, where the 302 led to the refused scheme, the reason keeps only
    // 301 and Redirects() gives 1.
    case TReasonKind::rkRedirectScheme: {
        const std::string scheme = LeadingScheme(RedirectAddress(Facts));
        reason.Detail = scheme.empty() ? std::string("other") : SafeServerText(scheme, 32);
        // libcurl counts the redirection it refused; it was not followed.
        if (!reason.RedirectStatuses.empty())
            reason.RedirectStatuses.pop_back();
        break;
    }
    case TReasonKind::rkCertificate:
    case TReasonKind::rkOtherFailure:
        reason.Detail = SafeServerText(Facts.Error);
        break;
    default:
        break;
    }
    return reason;
}

TCheckReason ReasonForUnsupported() {
    TCheckReason reason;
    reason.Kind = TReasonKind::rkNoScheme;
    return reason;
}

// CURLE_GOT_NOTHING and CURLE_PARTIAL_FILE share the kind rkConnectionClosed with the two codes
// below, yet are not retried.
bool WorthRetrying(const TTransferFacts& Facts) {
    if (Facts.Finished())
        return !Facts.Ftp && (Facts.Status == 429 || Facts.Status == 502 || Facts.Status == 503 ||
                              Facts.Status == 504);
    return Facts.Code == CURLE_RECV_ERROR || Facts.Code == CURLE_SEND_ERROR;
}

std::chrono::milliseconds RetryDelay(std::string_view RetryAfter, std::chrono::milliseconds Default,
                                     std::time_t Now) {
    const std::string text = SafeServerText(RetryAfter, kMaxRetryAfterLength);
    // Must come before the digit test, which an empty text would pass, giving no wait instead of
    // Default.
    if (text.empty())
        return Default;
    const std::chrono::milliseconds cap = kMaxRetryWait;
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        // Read only as many digits as can matter: anything past the cap is the cap.
        long long seconds = 0;
        // "7" gives 7 s. "120" reaches 12 at its second digit and returns the 10 s cap, so a long
        // run of digits cannot overflow.
        for (const char c : text) {
            seconds = seconds * 10 + (c - '0');
            if (seconds >= cap.count() / 1000)
                return cap;
        }
        return std::chrono::seconds(seconds);
    }
    const std::time_t when = curl_getdate(text.c_str(), nullptr);
    if (when == -1)
        return Default;
    if (when <= Now)
        return std::chrono::milliseconds(0);
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(when - Now), cap);
}
