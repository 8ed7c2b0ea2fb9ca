#pragma once

// Turning what a transfer left behind into the reason of its verdict, and the rules of the one
// retry a check may make. No network here: the probe gathers the facts, these read them.

#include "core/CheckReasons.h"

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The header of one answer, as far as a verdict reads it; every text as the server sent it, cut
// short.
struct TAnswerHead {
    long Status = 0;
    bool Location = false;   // it names a further address (libcurl then follows it)
    std::string Phrase;      // its reason phrase
    std::string RetryAfter;  // its Retry-After
    std::string Mitigated;   // its cf-mitigated header
    std::string ContentType; // its Content-Type
    std::string Refresh;     // its Refresh header (kept whole up to kMaxLocationLength + 64)
};

// What one transfer found out.
struct TTransferFacts {
    int Code = 2;           // libcurl's result (CURLE_FAILED_INIT until the transfer ran)
    bool Stopped = false;   // ended on purpose once the final status was known
    long Status = 0;        // status of the final answer
    TAnswerHead Final;      // the final answer's header, taken whole when it ended
    bool Ftp = false;       // the final connection was an FTP one
    bool Connected = false; // the last hop's connection was made
    std::vector<int> RedirectStatuses; // the redirections libcurl followed
    std::string Location; // the last redirection's address, followed or not, as sent (cut short)
    std::string EffectiveUrl;   // the last address asked for
    std::string Error;          // libcurl's error text
    std::string Body;           // the start of the final answer's page, when one was read
    bool FetchedIssuer = false; // the chain was made whole with a fetched issuer

    // The final status is known (or, for FTP, the path was found).
    bool Finished() const;
};

// How much of what a server sent the reasons read: the address of a redirection (only its
// scheme is ever told), a Retry-After.
inline constexpr std::size_t kMaxLocationLength = 4096;
inline constexpr std::size_t kMaxRetryAfterLength = 64;

// The words of the verdict of the transfer of Url: for a finished web answer, its status with
// Signal (what JudgeAnswer made of it); otherwise the kind of failure. Nothing is decided here.
// Every text of the server that a reason shows is made safe here (SafeServerText), once; the
// final address is kept as the server led there (see kMaxFinalUrlLength).
TCheckReason ReasonForTransfer(const TTransferFacts& Facts, const std::string& Url,
                               TAnswerSignal Signal = TAnswerSignal::asNone);

// Why an address is not checked: no scheme of the four in it, in any letter case.
TCheckReason ReasonForUnsupported();

// Answers worth one more try: a busy or unreachable upstream (429, 502, 503, 504) or a
// connection reset by the server.
bool WorthRetrying(const TTransferFacts& Facts);

// The longest wait before the retry, whatever the server asks for.
inline constexpr std::chrono::seconds kMaxRetryWait{10};

// How long to wait before the retry: the server's Retry-After (seconds, or an HTTP date
// compared with Now), capped at kMaxRetryWait; Default when there is none or it cannot be read.
std::chrono::milliseconds RetryDelay(std::string_view RetryAfter, std::chrono::milliseconds Default,
                                     std::time_t Now);
