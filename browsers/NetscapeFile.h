#pragma once

// The Netscape bookmark file (<!DOCTYPE NETSCAPE-Bookmark-file-1>), the one file every browser
// exports and imports: folders as <DT><H3>title</H3> followed by their <DL>, links as
// <DT><A HREF=... ADD_DATE=... LAST_MODIFIED=... TAGS=...>title</A>, a <DD> after either holding
// its description.

#include "browsers/BookmarkProgress.h"
#include "browsers/BookmarkTree.h"
#include "browsers/HtmlDocument.h"

#include <string>
#include <string_view>

// Reads the file's bytes (UTF-8; a UTF-16 byte-order mark or bytes that are not UTF-8, as old
// exports in a Western code page have, are read accordingly) with an HTML parser, so that the
// loose forms real files have pass: unclosed <DT> and <p>, attributes in any order and case,
// entities, missing dates, dates in seconds, milliseconds or microseconds. Separators are left
// out. EBookmarkError when the bytes are no bookmark file, end early, nest deeper than
// MaxFolderDepth, or would take the parser more memory than MemoryBudget; EBookmarkCancelled when
// Progress's stop is requested.
TBookmarkTree ReadNetscapeFile(std::string_view Bytes, const TBookmarkProgress& Progress = {},
                               std::size_t MemoryBudget = DefaultParseBudget());

// The tree as a bookmark file: UTF-8 with its meta charset, folders and links in tree order,
// titles, addresses and descriptions HTML-escaped, bytes that are not UTF-8 in the form of
// datafiles/Utf8Escape.h, ADD_DATE and LAST_MODIFIED where known.
std::string NetscapeFileText(const TBookmarkTree& Tree);
