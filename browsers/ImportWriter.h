#pragma once

// The order of an import's work: the folders, one after the other in tree order; then their
// links, a few folders at a time on threads of their own, each folder's in its order (making many
// small files is mostly waiting on the file system, which serves several folders at once); then
// the folders' dates, which making their content changed. Progress is told, and its stop request
// looked at, every few hundred items.

#include "browsers/BookmarkProgress.h"
#include "browsers/BookmarkTree.h"
#include "browsers/FavoritesImport.h"

#include <cstddef>
#include <string>

// Writes Tree's folders and links into the folder Top, whose path will be TopPathBytes long once
// in place; returns what became of them. EBookmarkError when anything cannot be written,
// EBookmarkCancelled when Progress's stop is requested.
TImportCounts WriteImportedTree(const TBookmarkTree& Tree, const std::string& Top,
                                std::size_t TopPathBytes, const TBookmarkProgress& Progress);
