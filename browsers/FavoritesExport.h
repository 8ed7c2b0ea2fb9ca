#pragma once

// Taking the Favorites folder, or one folder of it, back to a browser: its folders and links in
// tree order as a Netscape bookmark file, each link dated with its shortcut file's time.

#include "browsers/BookmarkTree.h"

#include <cstddef>
#include <string>

class TFavoritesStore;
class TMSTreeNode;

struct TExportChoice {
    std::string FileName;     // empty: the user cancelled
    bool WorkingOnly = false; // only links whose last check found them working
};

// The links and folders below Folder (the top node or a folder node of Store's tree) as a
// bookmark tree, Folder's content at its top. Folders not listed yet are listed first through
// the store (each folder on disk once, the verdicts put back as the store shows them), so the
// whole folder counts, not only what is open; not while a check of links runs, whose links must
// show no old verdict. A link whose file cannot be read is left out, and so is one whose file
// holds a longer address than it gives back (counted in CutLeftOut when given): what is left of
// that address is another page. With WorkingOnly only links the tree shows as working go in, and
// only the folders that hold any of them.
TBookmarkTree FavoritesAsBookmarks(TFavoritesStore& Store, TMSTreeNode* Folder, bool WorkingOnly,
                                   std::size_t* CutLeftOut = nullptr);

struct TExportResult {
    std::size_t Links = 0;      // links the file holds
    std::size_t CutLeftOut = 0; // links left out because their shortcut gives back a cut address
};

// Writes what FavoritesAsBookmarks gives as a bookmark file to FileName, as a whole or not at
// all (EFCreateError when it cannot).
TExportResult ExportBookmarks(TFavoritesStore& Store, TMSTreeNode* Folder,
                              const TExportChoice& Choice);

// What the user reads when the export is done: how many links went to the file, and how many
// were left out and why.
std::string ExportSummary(const TExportResult& Result, const TExportChoice& Choice);
