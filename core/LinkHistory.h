#pragma once

// What the checks of a link gave over time, beside its last verdict: since when it has given the
// same outcome and how many checks in a row did, and when it last worked. A link broken by one
// passing outage then reads differently from one that has been dead for a year.

#include "core/CheckReasons.h"
#include "core/KeyedTable.h"

#include <cstdint>
#include <optional>
#include <string>

// The outcome of one check as the history counts it. The numbers are stored: add new outcomes
// at the end, never renumber.
enum class TLinkOutcome : int {
    loWorking = 1,
    loBroken = 2,
    loNotCheckable = 3,
    loBlocked = 4, // the site refused an automated check: neither working nor broken
};
inline constexpr int kFirstLinkOutcome = static_cast<int>(TLinkOutcome::loWorking);
inline constexpr int kLastLinkOutcome = static_cast<int>(TLinkOutcome::loBlocked);

// True when a verdict says the site refused the check rather than that the link is broken (see
// ImageForReason). The one place that decides it for the re-checks and the history.
bool IsBlockedVerdict(int Image, const TCheckReason* Reason);
// Broken, or blocked: a link worth checking again or reading from the web archive.
bool IsBrokenOrBlockedVerdict(int Image);
// The outcome a verdict stands for; none for a link not checked or being checked.
std::optional<TLinkOutcome> OutcomeOfVerdict(int Image, const TCheckReason* Reason);

struct TLinkHistoryEntry {
    TLinkOutcome Outcome = TLinkOutcome::loWorking; // of the last check
    std::int64_t Since = 0;       // when the first of the checks in a row with that outcome ended
    std::int32_t InARow = 0;      // how many checks in a row gave it
    std::int64_t LastWorked = 0;  // the last check that found the link working; 0: none known
    std::int64_t LastChecked = 0; // when the last check ended
    // All times are seconds since 1970 (UTC).

    // One more check, with Outcome, ended at When.
    void AddCheck(TLinkOutcome CheckOutcome, std::int64_t When);
    bool operator==(const TLinkHistoryEntry&) const = default;
};

// The history of each checked link, under the keys of the check results.
class TLinkHistory : public TKeyedTable<TLinkHistoryEntry> {
public:
    void RecordCheck(const std::string& Key, TLinkOutcome Outcome, std::int64_t When);
};
