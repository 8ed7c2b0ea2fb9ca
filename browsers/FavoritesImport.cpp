#include "browsers/FavoritesImport.h"

#include "browsers/ImportWriter.h"
#include "browsers/ScratchFolder.h"
#include "favorites/ItemCommands.h"
#include "platform/FileOps.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr const char* HiddenPrefix = ".mosswick-import-";
// Room kept in every path for the numbering of the new folder's name.
constexpr std::size_t NumberRoom = 8;
// Hidden folders older than this were left by an import cut short, not made by one running now.
constexpr std::time_t StaleAfter = 24 * 60 * 60;

// Hidden folders of imports that were cut short long ago; an import running now in another
// session of the user is younger than that.
void RemoveStaleImports(const std::string& FavoritesFolder) {
    DIR* folder = ::opendir(FavoritesFolder.c_str());
    if (!folder)
        return;
    std::vector<std::string> stale;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name.starts_with(HiddenPrefix) &&
            ::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode) && now - info.st_mtime > StaleAfter)
            stale.push_back(FavoritesFolder + "/" + name);
    }
    ::closedir(folder);
    for (const std::string& path : stale)
        RemoveFolderTree(path);
}

// Renames the finished folder Built to FolderName, or the first of "FolderName (2)", ... that
// is free; returns the name it got.
std::string MoveIntoPlace(const std::string& Built, const std::string& FavoritesFolder,
                          const std::string& FolderName) {
    for (unsigned number = 1;; ++number) {
        const std::string name =
            number == 1 ? FolderName : FolderName + " (" + std::to_string(number) + ")";
        const TFileOpResult moved = RenameNoReplace(Built, FavoritesFolder + "/" + name);
        if (moved.Ok)
            return name;
        if (!AnyItemAt(FavoritesFolder + "/" + name) || number > 9999)
            throw EBookmarkError("Cannot create file \"" + FavoritesFolder + "/" + name + "\". " +
                                 moved.Message);
    }
}

} // namespace

std::string ImportFolderName(TBookmarkFormat Format, std::time_t Now) {
    std::tm local{};
    char date[16] = {};
    if (!::localtime_r(&Now, &local) || !std::strftime(date, sizeof date, "%Y-%m-%d", &local))
        return std::string("Imported (") + FormatLabel(Format) + ")";
    return std::string("Imported ") + date + " (" + FormatLabel(Format) + ")";
}

TImportResult ImportBookmarks(const TBookmarkTree& Tree, const std::string& FavoritesFolder,
                              const std::string& FolderName, const TBookmarkProgress& Progress) {
    // Never a folder of the system's top: a start that found no Favorites folder has none.
    if (FavoritesFolder.empty() || FolderName.empty())
        throw EBookmarkError("There is no Favorites folder to import into.");
    RemoveStaleImports(FavoritesFolder);
    TScratchFolder building(FavoritesFolder, HiddenPrefix, 0777);
    TImportResult result;
    // Every path must fit both while it is being built and once the folder is in place.
    const std::size_t topPathBytes = std::max(
        building.Path().size(), FavoritesFolder.size() + 1 + FolderName.size() + NumberRoom);
    result.Counts = WriteImportedTree(Tree, building.Path(), topPathBytes, Progress);
    Progress.ThrowIfCancelled();
    result.FolderName = MoveIntoPlace(building.Path(), FavoritesFolder, FolderName);
    building.Keep();
    return result;
}
