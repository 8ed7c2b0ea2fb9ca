#include "favorites/ResultsPruning.h"

#include "platform/DiskPath.h"

void PruneCheckResults(TCheckResults& CheckResults, const std::string& FavoritesPath) {
    CheckResults.RemoveIf(
        [&](const std::string& Key) { return !FileExists(DiskPath(FavoritesPath + Key)); });
}
