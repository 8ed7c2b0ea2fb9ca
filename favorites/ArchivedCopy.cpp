#include "favorites/ArchivedCopy.h"

#include "core/LinkHistory.h"
#include "core/TimeRange.h"
#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"

#include <ctime>
#include <sys/stat.h>

std::string ArchiveAddress(std::string_view Address, std::int64_t When) {
    if (Address.empty() || HoldsControlCharacter(Address))
        return {};
    const auto when = static_cast<std::time_t>(When);
    std::tm utc{};
    char stamp[32] = {};
    if (!IsTimeInRange(When) || !::gmtime_r(&when, &utc) ||
        std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc) != 14)
        return {};
    return "https://web.archive.org/web/" + std::string(stamp) + "/" + std::string(Address);
}

std::int64_t FileDate(const std::string& Path) {
    struct stat info {};
    return ::stat(Path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_mtime) : 0;
}

bool CanOpenArchivedCopy(const TFavoritesScope& Scope, const TMSTreeNode* Selected) {
    if (!Selected || IsFolderNode(Selected) || !ItemPathIsExact(Scope, Selected))
        return false;
    const std::string itemPath = NodePath(Selected, Selected->Text(), Scope.RootNode);
    const auto image = Scope.CheckResults.LookUp(itemPath);
    return image && IsBrokenOrBlockedVerdict(*image) &&
           FileExists(DiskPath(Scope.FavoritesPath + itemPath));
}

bool OpenArchivedCopy(const TFavoritesScope& Scope, const TMSTreeNode* Selected,
                      const TDesktop& Desktop) {
    if (!CanOpenArchivedCopy(Scope, Selected))
        return false;
    const std::string file = ItemFullPath(Scope, Selected, Selected->Text());
    const std::string address = ArchiveAddress(ReadURLFile(file), FileDate(DiskPath(file)));
    return BrowseAddress(address, Desktop);
}
