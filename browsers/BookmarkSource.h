#pragma once

// A file the user picked to import from, whichever of the three kinds it is: a Netscape
// bookmark file, a Chromium "Bookmarks" file or a Firefox places.sqlite. The kind is told by the
// file's first bytes, not by its name.

#include "browsers/BookmarkProgress.h"
#include "browsers/BookmarkTree.h"
#include "browsers/NetscapeFile.h"

#include <chrono>
#include <cstddef>
#include <string>

enum class TBookmarkFormat { NetscapeFile, Chromium, Firefox };

// How much a read may take in.
struct TReadLimits {
    // A bookmark or JSON file, read whole; a Firefox database and its log together, copied.
    std::size_t MaxFileBytes = std::size_t(256) << 20;
    std::size_t ParseBudget = DefaultParseBudget(); // the memory a bookmark file's reading takes
    // Every query on a Firefox database together, from its opening on.
    std::chrono::milliseconds DatabaseTime = std::chrono::seconds(30);
};

struct TBookmarkSource {
    TBookmarkFormat Format = TBookmarkFormat::NetscapeFile;
    TBookmarkTree Tree;
};

// Reads the file at Path (a disk path). EBookmarkError with what the user reads when it is not
// readable, not a file, larger than the limits, or not a good file of its kind;
// EBookmarkCancelled when Progress's stop is requested.
TBookmarkSource ReadBookmarkSource(const std::string& Path, const TBookmarkProgress& Progress = {},
                                   const TReadLimits& Limits = {});

// Where the bookmarks came from, as the name of the new folder tells it: "Firefox", "Chromium",
// "HTML file".
const char* FormatLabel(TBookmarkFormat Format);
