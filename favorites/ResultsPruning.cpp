/*
 * Drops remembered entries by two tests: verdicts and exclusions are held against the disk,
 * reasons and histories against the verdicts that remain, so pruning the verdicts first decides
 * what the other two keep.
 */
#include "favorites/ResultsPruning.h"

#include "favorites/ItemCommands.h"
#include "platform/DiskPath.h"

namespace {

template <class TTable> void PruneToResults(TTable& Table, const TCheckResults& CheckResults) {
    Table.RemoveIf([&](const std::string& Key) { return !CheckResults.LookUp(Key).has_value(); });
}

} // namespace

void PruneCheckResults(TCheckResults& CheckResults, const std::string& FavoritesPath) {
    CheckResults.RemoveIf(
        [&](const std::string& Key) { return !FileExists(DiskPath(FavoritesPath + Key)); });
}

void PruneCheckReasons(TCheckReasons& CheckReasons, const TCheckResults& CheckResults) {
    PruneToResults(CheckReasons, CheckResults);
}

void PruneLinkHistory(TLinkHistory& History, const TCheckResults& CheckResults) {
    PruneToResults(History, CheckResults);
}

void PruneExclusions(TExclusions& Exclusions, const std::string& FavoritesPath) {
    // An excluded folder that still exists keeps its entry, unlike in PruneCheckResults, where
    // only a file counts.
    Exclusions.RemoveIf(
        [&](const std::string& Key) { return !AnyItemAt(DiskPath(FavoritesPath + Key)); });
}
