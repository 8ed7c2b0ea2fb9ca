#pragma once

// Chromium's bookmark store: the JSON file "Bookmarks" in a profile folder of Chromium, Chrome,
// Edge, Brave and the other browsers built on it. Its roots "bookmark_bar", "other" and
// "synced" hold folders ("type": "folder", "children": [...]) and links ("type": "url",
// "url": ...), each with its "name" and "date_added" in microseconds since 1601.

#include "browsers/BookmarkTree.h"

#include <string_view>

// The roots that hold anything become folders of the tree, named as the file names them
// ("Bookmarks bar", "Other bookmarks", "Mobile bookmarks"). EBookmarkError when the bytes are no
// JSON, nest too deep, or hold a value of the wrong type where the format has a folder, a link,
// a name, an address or a list.
TBookmarkTree ReadChromiumBookmarks(std::string_view Bytes);
