#pragma once

// Bringing a browser's bookmarks into the Favorites folder: one new folder ("Imported 2026-12-15
// (Firefox)") with a folder per bookmark folder and a shortcut file per link, each file dated
// with its bookmark's add date. The new folder is built under a hidden name inside the Favorites
// folder and renamed into place when complete, so a cancelled or failed import leaves nothing.

#include "browsers/BookmarkProgress.h"
#include "browsers/BookmarkSource.h"
#include "browsers/BookmarkTree.h"
#include "browsers/ImportRules.h"

#include <array>
#include <cstddef>
#include <ctime>
#include <string>

struct TImportCounts {
    std::size_t Links = 0;   // shortcut files written
    std::size_t Folders = 0; // folders made, the new folder not counted
    std::array<std::size_t, PassOverReasonCount> PassedOver{};

    std::size_t PassedOverTotal() const;
};

struct TImportResult {
    std::string FolderName; // the new folder inside the Favorites folder
    TImportCounts Counts;
};

// The new folder's name for bookmarks from Format imported on the local date of Now:
// "Imported 2026-12-15 (Firefox)".
std::string ImportFolderName(TBookmarkFormat Format, std::time_t Now);

// Writes Tree into FavoritesFolder (a disk path) as the new folder FolderName, or
// "FolderName (2)" and so on when that name is taken. Hidden folders of an import that was cut
// short (the program ended half-way) more than a day ago are removed first. EBookmarkError when
// anything cannot be written, EBookmarkCancelled when Progress's stop is requested; either way
// nothing is left behind.
TImportResult ImportBookmarks(const TBookmarkTree& Tree, const std::string& FavoritesFolder,
                              const std::string& FolderName,
                              const TBookmarkProgress& Progress = {});

// What the user reads when the import is done: the new folder, how many links and folders came
// in, and how many links were passed over and why, one line each.
std::string ImportSummary(const TImportResult& Result);
