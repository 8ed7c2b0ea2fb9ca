#pragma once

// The entries an import makes on disk: folders and shortcut files, each under a name of its own
// in its folder, dated with its bookmark's add date. What cannot be made throws EBookmarkError
// "Cannot create file ...".

#include "browsers/BookmarkTree.h"
#include "browsers/FileHandle.h"
#include "browsers/SafeFileNames.h"

#include <cstddef>
#include <string>
#include <string_view>

// A folder of the new tree: where it is while being built, how long its path will be once in
// place, and the names given out in it.
struct TNewFolder {
    std::string Path;
    std::size_t PathBytes = 0;
    TFolderNames Names;
};

// Makes the folder for Bookmark inside Parent under a free name ("Untitled" when its title
// leaves none).
TNewFolder MakeFolder(TNewFolder& Parent, const TBookmark& Bookmark);

// Folder opened for making its entries.
TFileHandle OpenForEntries(const TNewFolder& Folder);

// Writes the shortcut file for Link into Folder (open as FolderHandle) under a free name (its
// address's host when its title leaves none): Text, the bytes of a new shortcut holding Address.
void WriteShortcutFile(TNewFolder& Folder, int FolderHandle, const TBookmark& Link,
                       std::string_view Address, std::string_view Text);

// Dates the folder at Path with Time (when known), its last change and last access alike.
void SetFolderTime(const std::string& Path, TBookmarkTime Time);
