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

struct TFinalAnswer {
    std::string_view Url;         // the bookmark's address
    std::string_view FinalUrl;    // the address that gave the final answer
    long Status = 0;              // its status
    int Redirects = 0;            // redirections followed on the way
    std::string_view Mitigated;   // its cf-mitigated header, as sent
    std::string_view ContentType; // its Content-Type header, as sent
    std::string_view Body;        // the start of its body, at most kMaxPageBytes
};

// The signal of an answer, or asNone.
TAnswerSignal MeaningOfAnswer(const TFinalAnswer& Answer);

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
