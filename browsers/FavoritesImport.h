#pragma once

// Bringing a browser's bookmarks into the Favorites folder: one new folder ("Imported 2026-12-15
// (Firefox)") with a folder per bookmark folder and a shortcut file per link, each file dated
// with its bookmark's add date. The new folder is built under a hidden name inside the Favorites
// folder and renamed into place when complete, so a cancelled or failed import leaves nothing.

#include "browsers/BookmarkProgress.h"
#include "browsers/BookmarkSource.h"
#include "browsers/BookmarkTree.h"

#include <array>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// Why a bookmark gets no shortcut file: the refusals of favorites/BrowserAddress.h, in their
// order, and an address longer than a shortcut file gives back.
enum class TPassOverReason {
    JavaScript,       // "javascript:", a bookmarklet: a program, not a page
    Place,            // "place:", a query of Firefox's own
    Data,             // "data:", the page held in the address itself
    Empty,            // no address at all
    ControlCharacter, // a control byte inside it (NUL, vertical tab, ...)
    TooLong,          // longer than the 2,047 characters a shortcut file gives back
};
inline constexpr std::size_t PassOverReasonCount = 6;

// The address of a bookmark as it is written into its shortcut file: read as browsers read it
// (favorites/BrowserAddress.h), with bytes the export could not write as UTF-8 brought back.
std::string ImportedAddress(std::string_view Address);

// The reason a link with Address (as ImportedAddress gives it) is passed over; nothing for a
// link that is imported.
std::optional<TPassOverReason> PassOverReasonOf(std::string_view Address);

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
