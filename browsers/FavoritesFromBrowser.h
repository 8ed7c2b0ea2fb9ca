#pragma once

// A first start with no Favorites folder: the folder is made from a browser's bookmarks.

#include "browsers/BookmarkProgress.h"
#include "browsers/FavoritesImport.h"

#include <string>

struct TFavoritesFromBrowser {
    std::string FavoritesFolder; // the folder to use from now on (a disk path)
    TImportResult Import;        // what came in, as the import command reports it
};

// Reads the bookmark store at StorePath (a places.sqlite, a Bookmarks file or a bookmark file)
// and writes it as the Favorites folder Folder (a disk path). A folder that does not exist yet
// is made whole or not at all, its parent folders with it, and holds the bookmarks' folders at
// its top; should another program take the name meanwhile, it becomes "Folder (2)" and so on.
// An existing folder is used as it is and the bookmarks come into a new folder of it, as the
// import command brings them. EBookmarkError with what the user reads when the store cannot be
// read, Folder names a file, or nothing can be written; EBookmarkCancelled when Progress's stop
// is requested. Either way nothing is left behind.
TFavoritesFromBrowser MakeFavoritesFromBrowser(const std::string& StorePath,
                                               const std::string& Folder,
                                               const TBookmarkProgress& Progress = {});
