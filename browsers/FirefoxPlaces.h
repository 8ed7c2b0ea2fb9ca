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
//
// The file may come from anyone, so the copy is read as data only: read-only, with SQLite's
// defensive settings, no extensions, no trust in the functions its schema names, views and
// triggers switched off, and the tables read refused unless they are plain tables. Every query
// stops on Cancel and once the time limit for the whole read has passed. The copy's folder is
// locked while in use, so that the next import or start removes the copy of a run that was
// killed.

#include "browsers/BookmarkProgress.h"
#include "browsers/BookmarkTree.h"

#include <chrono>
#include <cstddef>
#include <string>

struct TPlacesLimits {
    std::size_t MaxBytes;                // places.sqlite and its log together, before copying
    std::chrono::milliseconds QueryTime; // every query together, from the opening on
};

// The prefix of the copy's folder inside PrivateTemporaryFolder().
inline constexpr const char* PlacesCopyPrefix = "places-";

// The roots that hold anything become folders of the tree ("Bookmarks Menu", "Bookmarks
// Toolbar", "Other Bookmarks", "Mobile Bookmarks"); a link's tags come from the tags root.
// EBookmarkError when the file cannot be read or copied, is larger than Limits or than the free
// space of the temporary folder, is no SQLite database or a damaged one, lacks the tables and
// columns of the Firefox versions it knows or has them in another form than plain tables, or
// takes longer than Limits to read; EBookmarkCancelled when Progress's stop is requested.
TBookmarkTree ReadFirefoxPlaces(const std::string& DatabasePath, const TBookmarkProgress& Progress,
                                const TPlacesLimits& Limits);
