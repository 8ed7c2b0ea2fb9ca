/*
 * Reduces a check's image and reason to an outcome and folds outcomes into a link's running
 * record, which keeps a streak and times but no list of checks.
 */
#include "core/LinkHistory.h"

#include "core/LinkImage.h"

#include <limits>

bool IsBlockedVerdict(int Image, const TCheckReason* Reason) {
    // The status file keeps a blocked link as broken; its reason tells.
    return ImageForReason(Image, Reason) == imgLinkBlocked;
}

bool IsBrokenOrBlockedVerdict(int Image) {
    return Image == imgLinkBroken || Image == imgLinkBlocked;
}

std::optional<TLinkOutcome> OutcomeOfVerdict(int Image, const TCheckReason* Reason) {
    switch (ImageForReason(Image, Reason)) {
    case imgLinkBlocked:
        return TLinkOutcome::loBlocked;
    case imgLinkOk:
        return TLinkOutcome::loWorking;
    case imgLinkBroken:
        return TLinkOutcome::loBroken;
    case imgLinkUnsupported:
        return TLinkOutcome::loNotCheckable;
    default:
        return std::nullopt;
    }
}

void TLinkHistoryEntry::AddCheck(TLinkOutcome CheckOutcome, std::int64_t When) {
    // A fresh entry has a count of 0 and an outcome of working, so without the count test a first
    // working check would leave Since at 0.
    if (InARow <= 0 || CheckOutcome != Outcome) {
        Outcome = CheckOutcome;
        Since = When;
        InARow = 1;
    } else if (InARow < std::numeric_limits<std::int32_t>::max()) {
        // At the largest value the count stays put instead of overflowing.
        ++InARow;
    }
    if (CheckOutcome == TLinkOutcome::loWorking)
        LastWorked = When;
    LastChecked = When;
}

void TLinkHistory::RecordCheck(const std::string& Key, TLinkOutcome Outcome, std::int64_t When) {
    FEntries.try_emplace(Key).first->second.AddCheck(Outcome, When);
}
