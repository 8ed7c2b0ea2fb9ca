/*
 * Makes a favorites folder out of a browser's bookmark store. The target path is checked before
 * the store is read, so a bad path fails early and leaves the disk untouched. An existing folder
 * receives the import under a name made from the store's format and the current time; otherwise
 * the target's own name is used for the import into its parent.
 */
#include "browsers/FavoritesFromBrowser.h"

#include "browsers/BookmarkSource.h"
#include "browsers/BookmarkTree.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

TFavoritesFromBrowser MakeFavoritesFromBrowser(const std::string& StorePath,
                                               const std::string& Folder,
                                               const TBookmarkProgress& Progress) {
    fs::path target = fs::path(Folder).lexically_normal();
    if (!target.has_filename()) // "~/Favorites/" names the folder itself
        target = target.parent_path();
    if (target.empty() || !target.has_filename() || !target.is_absolute())
        throw EBookmarkError("\"" + Folder + "\" is no folder to make.");
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    // A path that does not exist yet passes this check.
    if (fs::exists(status) && !fs::is_directory(status))
        throw EBookmarkError("\"" + target.string() + "\" is a file, not a folder.");

    const TBookmarkSource source = ReadBookmarkSource(StorePath, Progress);
    TFavoritesFromBrowser made;
    if (fs::is_directory(status)) {
        made.Import = ImportBookmarks(source.Tree, target.string(),
                                      ImportFolderName(source.Format, std::time(nullptr)), Progress);
        made.FavoritesFolder = target.string();
        return made;
    }
    const fs::path parent = target.parent_path();
    // A parent that is already there is no error.
    fs::create_directories(parent, error);
    if (error)
        throw EBookmarkError("Cannot create folder \"" + parent.string() + "\". " +
                             error.message());
    made.Import =
        ImportBookmarks(source.Tree, parent.string(), target.filename().string(), Progress);
    // Built from the name the import reports, not from the one asked for.
    made.FavoritesFolder = (parent / made.Import.FolderName).string();
    return made;
}
