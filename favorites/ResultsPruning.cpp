#include "favorites/ResultsPruning.h"

#include "platform/DiskPath.h"

void PruneCheckResults(TCheckResults& CheckResults, const std::string& FavoritesPath) {
    CheckResults.RemoveIf(
        [&](const std::string& Key) { return !FileExists(DiskPath(FavoritesPath + Key)); });
}

void PruneCheckReasons(TCheckReasons& CheckReasons, const TCheckResults& CheckResults) {
    CheckReasons.RemoveIf(
        [&](const std::string& Key) { return !CheckResults.LookUp(Key).has_value(); });
}
