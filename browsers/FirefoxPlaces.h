#pragma once

// Firefox's bookmark store: the SQLite database places.sqlite in a profile folder. Its table
// moz_bookmarks holds folders (type 2), links (type 1, the address in moz_places) and
// separators (type 3) under the roots menu, toolbar, unfiled, mobile and tags; dates are in
// microseconds since 1970.
//
// Firefox keeps the database open, locked for itself, and holds its newest changes in
// places.sqlite-wal beside it until it checkpoints. So the reader copies both files into a
// temporary folder of its own and reads the copy: a running Firefox is neither blocked nor
// touched, and the newest bookmarks are there.

#include "browsers/BookmarkProgress.h"
#include "browsers/BookmarkTree.h"

#include <string>

// The roots that hold anything become folders of the tree ("Bookmarks Menu", "Bookmarks
// Toolbar", "Other Bookmarks", "Mobile Bookmarks"); a link's tags come from the tags root.
// EBookmarkError when the file cannot be read or copied, is no SQLite database or a damaged one,
// or lacks the tables and columns of the Firefox versions it knows; EBookmarkCancelled when
// Progress's stop is requested.
TBookmarkTree ReadFirefoxPlaces(const std::string& DatabasePath,
                                const TBookmarkProgress& Progress = {});
