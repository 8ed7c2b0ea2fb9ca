/*
 * Turns a tree node into an item path and reads or writes the "URL" value of the shortcut file at
 * such a path. NodePath climbs from the node towards the root and joins the texts, and DiskPath
 * converts the result just before a file is touched. Reads of a file's text meet in
 * ShortcutAddressIn, which applies the length limit. Writing and the round-trip test use the same
 * section and key, so both speak of the same value.
 */
#include "favorites/NodePaths.h"

#include "core/LinkImage.h"
#include "platform/DiskPath.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <vector>

namespace {

constexpr const char* ShortcutSection = "InternetShortcut";
constexpr const char* ShortcutKey = "URL";

} // namespace

bool IsFolderNode(const TMSTreeNode* Node) {
    return Node && IsFolderImage(Node->ImageIndex());
}

// With a null RootNode nothing ends the walk, so a path then starts at the top of the tree.
bool EndsItemPath(const TMSTreeNode* Ancestor, const TMSTreeNode* RootNode) {
    return RootNode && Ancestor->Text() == RootNode->Text();
}

std::string NodePath(const TMSTreeNode* Node, const std::string& Name,
                     const TMSTreeNode* RootNode) {
    if (Node == RootNode && RootNode)
        return RootNode->Text();
    // Points at the nodes' own texts, innermost folder first, hence the reverse loop below. A link
    // "Home" in "Work" in "Lists" collects "Work", "Lists" and gives "\Lists\Work\Home.url".
    std::vector<const std::string*> parts;
    // The walk ends at the root's text, or at the top of the tree for a node that is not below
    // the root (a second top-level node of a snapshot), which then counts from its own top.
    for (const TMSTreeNode* parent = Node->Parent(); parent; parent = parent->Parent()) {
        if (EndsItemPath(parent, RootNode))
            break;
        parts.push_back(&parent->Text());
    }
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        path += "\\" + **it;
    if (!IsFolderNode(Node))
        return LinkItemPath(path, Name);
    return path + "\\" + Name;
}

std::string ShortcutFileName(std::string_view Name) {
    std::string file;
    file.reserve(Name.size() + kShortcutExtension.size());
    file += Name;
    file += kShortcutExtension;
    return file;
}

std::string LinkItemPath(std::string_view FolderPath, std::string_view Name) {
    std::string path;
    AssignLinkItemPath(path, FolderPath, Name);
    return path;
}

// Name must not point into Path, which is overwritten before Name is read.
void AssignLinkItemPath(std::string& Path, std::string_view FolderPath, std::string_view Name) {
    Path.assign(FolderPath);
    Path += '\\';
    Path += Name;
    Path += kShortcutExtension;
}

std::string ReadURL(const TMSTreeNode* Node, const std::string& FavoritesPath,
                    const TMSTreeNode* RootNode) {
    if (!Node || Node == RootNode)
        return {};
    return ReadURLFile(FavoritesPath + NodePath(Node, Node->Text(), RootNode));
}

std::string ReadURLFile(const std::string& Path) {
    return ReadShortcutAddress(Path).Address;
}

TShortcutAddress ReadShortcutAddress(const std::string& Path) {
    const std::string file = DiskPath(Path);
    if (!FileExists(file))
        return {};
    const std::optional<std::string> contents = ReadProfileFileAt(AT_FDCWD, file, nullptr);
    return contents ? ShortcutAddressIn(*contents) : TShortcutAddress{};
}

// A value cannot be longer than the text holding it, so a buffer of Contents.size() + 1 reads it
// whole. 2047 bytes come back uncut; 2048 are shortened to 2047 with Cut set.
TShortcutAddress ShortcutAddressIn(std::string_view Contents) {
    // The value as the file holds it, with nothing cut, tells whether the read cut it.
    std::string whole =
        IniReadValue(Contents, ShortcutSection, ShortcutKey, "", Contents.size() + 1);
    if (whole.size() <= kMaxShortcutAddress)
        return {std::move(whole), false};
    whole.resize(kMaxShortcutAddress);
    return {std::move(whole), true};
}

// Unlike ReadShortcutAddressAt, this tells an unreadable file (nullopt) from one without an
// address (empty Address).
std::optional<TShortcutFile> ReadShortcutAt(int FolderHandle, const std::string& Name) {
    struct stat info {};
    const std::optional<std::string> contents = ReadProfileFileAt(FolderHandle, Name, &info);
    if (!contents)
        return std::nullopt;
    return TShortcutFile{ShortcutAddressIn(*contents), static_cast<std::int64_t>(info.st_mtime)};
}

TShortcutAddress ReadShortcutAddressAt(int FolderHandle, const std::string& Name) {
    const std::optional<std::string> contents = ReadSmallFileAt(FolderHandle, Name);
    return contents ? ShortcutAddressIn(*contents) : TShortcutAddress{};
}

bool HoldsControlCharacter(std::string_view Address) {
    return std::any_of(Address.begin(), Address.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Tries the round trip in memory, touching no file: an address of 2048 bytes returns as 2047 and
// so fails the comparison.
bool ShortcutGivesBack(std::string_view Address) {
    const std::optional<std::string> file =
        IniWriteValue({}, ShortcutSection, ShortcutKey, Address);
    return file && IniReadValue(*file, ShortcutSection, ShortcutKey, {},
                                TIniFile::ReadBufferSize) == Address;
}

void WriteURL(const std::string& Path, const std::string& Address) {
    TIniFile(DiskPath(Path)).WriteString(ShortcutSection, ShortcutKey, Address);
}

// Getting text back does not prove the address reads back unchanged; ShortcutGivesBack tests that.
std::optional<std::string> NewShortcutText(std::string_view Address) {
    return IniWriteValue("", ShortcutSection, ShortcutKey, Address);
}
