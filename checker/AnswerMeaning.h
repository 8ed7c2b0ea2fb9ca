#pragma once

// What the final answer of a web check means beyond its status: a site that refuses automated
// checks (blocked), a page that is dead although it answers (a parked domain, a "not found"
// page, a deep link sent to the front page), or a redirection to the site's sign-in page. Plain
// functions over the facts of one answer; the probe gathers them. Only signals that can be
// named plainly count: anything unclear leaves the status to decide.

#include "checker/PageReading.h"
#include "core/CheckReasons.h"

#include <string>
#include <string_view>

// What the site answered for an address on the same host that surely does not exist: how it
// answers a missing page.
struct TMissingPageAnswer {
    std::string Url;      // the address asked for
    long Status = 0;      // 0 when no answer came: nothing is known
    std::string FinalUrl; // where its redirections led
    TPageFacts Page;      // its page, when one was read
};

struct TFinalAnswer {
    std::string_view Url;         // the bookmark's address
    std::string_view FinalUrl;    // the address that gave the final answer
    long Status = 0;              // its status
    int Redirects = 0;            // redirections followed on the way
    std::string_view Mitigated;   // its cf-mitigated header, as sent
    std::string_view ContentType; // its Content-Type header, as sent
    std::string_view Body;        // the start of its body, at most kMaxPageBytes
    // The site's answer for a missing page, when it was asked for; nil otherwise.
    const TMissingPageAnswer* Missing = nullptr;
};

// The verdict of a web answer: what its status says, changed by what its page shows.
struct TAnswerOutcome {
    bool Reachable = false;
    bool Blocked = false;
    TAnswerSignal Signal = TAnswerSignal::asNone;
};

// The one decision of a finished web check, from the facts of its final answer alone.
TAnswerOutcome JudgeAnswer(const TFinalAnswer& Answer);

// The signal of an answer, or asNone (JudgeAnswer's).
TAnswerSignal MeaningOfAnswer(const TFinalAnswer& Answer);

// True when the site's answer for a missing page can change the verdict of the answer to Url
// with this signal: a signal read from a 2xx page's words, a parking page or a deep link sent to
// a front page. Never for a front page itself, whose every path the site may answer alike.
bool WantsMissingPageAnswer(TAnswerSignal Signal, std::string_view Url);

// An address on the host of Url (same scheme, host and port) that surely does not exist, of the
// same shape as Url's path: as many folders, the same extension, a random name. Empty when Url
// cannot be read. Seed picks the name.
std::string MissingPageAddress(std::string_view Url, unsigned Seed);

// True when two answers show the same page: the same final address, or the same title and nearly
// the same words once the words of both addresses' paths are taken out (a "not found" page that
// repeats the path it was asked for).
bool IsSamePage(std::string_view Url, std::string_view FinalUrl, const TPageFacts& Page,
                std::string_view OtherUrl, std::string_view OtherFinalUrl,
                const TPageFacts& OtherPage);

// True when a page's title or headings show a placeholder where a site used to be: an expired
// or pending-deletion domain notice, a suspended hosting account, a web server's own welcome
// page, a resolver's search page for a name it could not find.
bool IsPlaceholderPage(const TPageFacts& Page);

// The site an address lies on as the memory of missing pages keys it: "scheme://host:port".
std::string SiteKeyOf(std::string_view Address);

// The host name of an address, lower case, without port or user: the one parse of a host the
// rules use.
std::string HostOf(std::string_view Address);

// True for statuses that turn an automated check away: 401, 403, 429, and the non-standard
// ones (a 4xx that no standard defines, 600 to 999).
bool IsRefusingStatus(long Status);

// True when the body of an answer with this Content-Type is worth reading: a page, or no type.
bool IsPageContentType(std::string_view ContentType);

// True when a status of this kind can carry a page that changes the verdict: 2xx pages, and the
// 403 and 503 answers that may be browser checks.
bool IsPageWorthReading(long Status);

// The signals of a page's texts, each on its own so that the rules can be tested apart.
bool SaysNotFound(std::string_view TitleOrHeading);
bool OffersDomainForSale(const TPageFacts& Page, std::string_view Host);
bool IsChallengePage(const TPageFacts& Page, bool StrongOnly);
bool IsSignInPath(std::string_view Path);

// True when a redirection from Url to FinalUrl sent a deep link to a site's front page.
bool IsSentToFrontPage(std::string_view Url, std::string_view FinalUrl);
// True when two addresses lie on the same site (the same host, "www." aside, or the same last
// two labels of the host name).
bool IsSameSite(std::string_view Url, std::string_view FinalUrl);
