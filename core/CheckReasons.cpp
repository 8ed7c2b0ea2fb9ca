/*
 * Makes server text fit to show, and brings a verdict's image into line with its reason by way of
 * IsBlockedReason.
 */
#include "core/CheckReasons.h"

#include "core/LinkImage.h"

#include <algorithm>

bool TCheckReason::AllPermanent() const {
    // all_of is true for an empty list, so a link without redirections must be ruled out first.
    return !RedirectStatuses.empty() &&
           std::all_of(RedirectStatuses.begin(), RedirectStatuses.end(),
                       [](int Status) { return Status == 301 || Status == 308; });
}

std::string SafeServerText(std::string_view Text, std::size_t Limit) {
    std::string kept;
    kept.reserve(std::min(Text.size(), Limit));
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        kept.push_back(c);
    }
    // Trimmed only after control characters are gone, since dropping them can bare blanks at the
    // ends.
    const auto first = kept.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    kept.erase(0, first);
    kept.erase(kept.find_last_not_of(' ') + 1);
    if (kept.size() > Limit) {
        // With Limit 5, "abcdé" has 6 bytes and the cut falls inside the "é", so it moves back to
        // 4 and leaves "abcd".
        std::size_t cut = Limit;
        // Back to the first byte of the character the cut falls in.
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80)
            --cut;
        kept.resize(cut);
        kept.erase(kept.find_last_not_of(' ') + 1);
    }
    return kept;
}

bool IsRefusedCheckStatus(int Status) {
    return Status == 401 || Status == 403 || Status == 429 || Status == 503;
}

bool IsBlockedReason(const TCheckReason& Reason) {
    return Reason.Kind == TReasonKind::rkWebStatus && (Reason.Signal == TAnswerSignal::asRefused ||
                                                       Reason.Signal == TAnswerSignal::asChallenge);
}

// A null Reason counts as not blocked, so imgLinkBlocked without a reason turns into
// imgLinkBroken.
int ImageForReason(int Image, const TCheckReason* Reason) {
    const bool blocked = Reason && IsBlockedReason(*Reason);
    if (Image == imgLinkBroken && blocked)
        return imgLinkBlocked;
    if (Image == imgLinkBlocked && !blocked)
        return imgLinkBroken;
    return Image;
}
