#pragma once

// From a node of the tree to the file it stands for, and the address kept in a shortcut file.
// The tree holds no file names: a node's item path is put together from the texts of its
// ancestors below the root, "\" between them, as the data files and the check results store it.

#include "platform/IniFile.h"
#include "treeview/MSTreeNode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// True for a folder node (its image is the closed folder); every other node is a link.
bool IsFolderNode(const TMSTreeNode* Node);

// True when the walk up of an item path stops at Ancestor: it carries the root's text. The walk
// compares texts, not nodes, so a folder named like the Favorites folder ends it as well.
bool EndsItemPath(const TMSTreeNode* Ancestor, const TMSTreeNode* RootNode);

// The extension every shortcut file carries; a link's node shows its file name without it.
inline constexpr std::string_view kShortcutExtension = ".url";

// The file name of the link whose text is Name: Name then ".url".
std::string ShortcutFileName(std::string_view Name);

// The item path of the link Name in the folder whose item path is FolderPath (empty for the
// Favorites folder itself): FolderPath, "\", then the link's file name.
std::string LinkItemPath(std::string_view FolderPath, std::string_view Name);
// The same into Path, for a walk that keeps one buffer for all its links.
void AssignLinkItemPath(std::string& Path, std::string_view FolderPath, std::string_view Name);

// The item path of Node as if its text were Name: "\", the texts of the ancestors below the
// root's (compared by text), each followed by "\", then Name, then ".url" unless Node is a folder
// (imgFolderClosed). For RootNode itself its own text, the full folder path. Node must not be nil.
std::string NodePath(const TMSTreeNode* Node, const std::string& Name, const TMSTreeNode* RootNode);

// The address in the shortcut file of Node under FavoritesPath: the value of "URL" in section
// "InternetShortcut", at most 2047 bytes. Empty when there is no such value, or no regular file
// at that path (a folder, a missing or unreadable file, the root).
std::string ReadURL(const TMSTreeNode* Node, const std::string& FavoritesPath,
                    const TMSTreeNode* RootNode);

// The same for the shortcut file at the full path Path (item path separators kept).
std::string ReadURLFile(const std::string& Path);

// The address a shortcut gives back (as ReadURL does) and whether the file holds more of it:
// a longer "URL" value is cut to kMaxShortcutAddress bytes on reading, and what is left is not
// the bookmark's address.
struct TShortcutAddress {
    std::string Address;
    bool Cut = false;
};

// The address of the shortcut file at the full path Path, as ReadURLFile reads it.
TShortcutAddress ReadShortcutAddress(const std::string& Path);

// The same for the text of a shortcut file.
TShortcutAddress ShortcutAddressIn(std::string_view Contents);

// A shortcut file as an export reads it: its address (as ReadShortcutAddress gives it) and the
// time it was last changed, in seconds since 1970.
struct TShortcutFile {
    TShortcutAddress Address;
    std::int64_t ModifiedTime = 0;
};

// The shortcut file Name in the open folder FolderHandle; nothing when no regular file can be
// read there.
std::optional<TShortcutFile> ReadShortcutAt(int FolderHandle, const std::string& Name);

// Only the address of the shortcut file Name in the open folder FolderHandle, read with one call
// into the system fewer (see ReadSmallFileAt), for a search over many; empty when none is read.
TShortcutAddress ReadShortcutAddressAt(int FolderHandle, const std::string& Name);

// The longest address a shortcut file gives back whole through ReadURL.
inline constexpr std::size_t kMaxShortcutAddress = TIniFile::ReadBufferSize - 1;

// True when ReadURL gives back exactly Address once WriteURL has stored it: it fits the read
// (kMaxShortcutAddress), has no blanks or quotes round it that the read would drop, and nothing
// that would end its line.
bool ShortcutGivesBack(std::string_view Address);

// True when Address holds a control character (below 0x20, or 0x7F): a line break or a NUL would
// end its line in a shortcut file, and no such address is handed on.
bool HoldsControlCharacter(std::string_view Address);

// Stores Address as "URL" in section "InternetShortcut" of the shortcut file at the full path
// Path, changing nothing else in it; EIniFileException "Unable to write to %s" when it cannot.
void WriteURL(const std::string& Path, const std::string& Address);

// The bytes of a new shortcut file holding Address, exactly as WriteURL writes them into a file
// that is not there yet (for writers that make many new files at once); nothing when Address
// cannot be kept on one line (it holds a line break or NUL).
std::optional<std::string> NewShortcutText(std::string_view Address);
