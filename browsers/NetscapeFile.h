#pragma once

// The Netscape bookmark file (<!DOCTYPE NETSCAPE-Bookmark-file-1>), the one file every browser
// exports and imports: folders as <DT><H3>title</H3> followed by their <DL>, links as
// <DT><A HREF=... ADD_DATE=... LAST_MODIFIED=... TAGS=...>title</A>, a <DD> after either holding
// its description.

#include "browsers/BookmarkProgress.h"
#include "browsers/BookmarkTree.h"

#include <cstddef>
#include <string>
#include <string_view>

// What reading a bookmark file may take by default: a quarter of the machine's memory, between
// 256 MiB and 2 GiB.
std::size_t DefaultParseBudget();

// Reads the file's bytes with libxml2's HTML parser, so that the loose forms real files have
// pass: unclosed <DT> and <p>, attributes in any order and case, entities, missing dates, dates
// in seconds, milliseconds or microseconds. The bytes are read in the charset of their byte-order
// mark, else of the file's <META> line, else as UTF-8; a sequence that charset cannot read
// becomes U+FFFD where it stands. Separators are left out. EBookmarkError when the bytes are no
// bookmark file, end early, nest deeper than MaxFolderDepth, or would take more memory than
// MemoryBudget (their text and the tree read from it); EBookmarkCancelled when Progress's stop
// is requested.
TBookmarkTree ReadNetscapeFile(std::string_view Bytes, const TBookmarkProgress& Progress = {},
                               std::size_t MemoryBudget = DefaultParseBudget());

// The tree as a bookmark file: UTF-8 with its meta charset, folders and links in tree order,
// titles, addresses and descriptions HTML-escaped, bytes that are not UTF-8 in the form of
// datafiles/Utf8Escape.h, ADD_DATE and LAST_MODIFIED where known.
std::string NetscapeFileText(const TBookmarkTree& Tree);
