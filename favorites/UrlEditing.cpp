#include "favorites/UrlEditing.h"

#include "favorites/FolderId.h"
#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"
#include "platform/Opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <optional>
#include <sys/stat.h>

TDesktop SystemDesktop() {
    TDesktop desktop;
    desktop.Open = [](const std::string& Address) { return OpenAddress(Address); };
    desktop.SetClipboardText = [](const std::string& Text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(QString::fromStdString(Text), QClipboard::Clipboard);
    };
    return desktop;
}

std::string LinkAddress(const TFavoritesScope& Scope, const TMSTreeNode* Node, bool HasSelection) {
    if (!HasSelection || !Node || !ItemPathIsExact(Scope, Node))
        return {};
    return ReadURL(Node, Scope.FavoritesPath, Scope.RootNode);
}

bool SaveEditedUrl(const TFavoritesScope& Scope, const TMSTreeNode* Selected,
                   const std::string& Address) {
    // Only into a shortcut file that is there: a folder, a missing file or a path that would
    // name another item gets nothing, and no file is made.
    if (!Selected || !ItemPathIsExact(Scope, Selected) || IsFolderNode(Selected))
        return false;
    const std::string path = ItemFullPath(Scope, Selected, Selected->Text());
    if (!FileExists(DiskPath(path)))
        return false;
    WriteURL(path, Address);
    // The reason told where the old address led; kept, it would offer to write that old
    // destination over the address just typed.
    if (Scope.CheckReasons)
        Scope.CheckReasons->Remove(NodePath(Selected, Selected->Text(), Scope.RootNode));
    return true;
}

void CopyLinkAddress(const TFavoritesScope& Scope, const TMSTreeNode* Selected,
                     const TDesktop& Desktop) {
    Desktop.SetClipboardText(LinkAddress(Scope, Selected, Selected != nullptr));
}

bool BrowseSelected(const TFavoritesScope& Scope, const TMSTreeNode* Selected,
                    const std::string& AddressBar, const TDesktop& Desktop) {
    if (!Selected || !ItemPathIsExact(Scope, Selected) || IsFolderNode(Selected) ||
        !FileExists(DiskPath(ItemFullPath(Scope, Selected, Selected->Text()))))
        return false;
    // The address bar's text, as the user sees it, not the file read again.
    return BrowseAddress(AddressBar, Desktop);
}

bool BrowseAddress(const std::string& AddressBar, const TDesktop& Desktop) {
    if (AddressBar.empty())
        return false;
    if (!Desktop.Open(AddressBar) && Desktop.CannotOpen)
        Desktop.CannotOpen(AddressBar);
    return true;
}

namespace {

std::optional<TFolderId> FolderIdOf(const TFavoritesScope& Scope, const TMSTreeNode* Node) {
    const std::string path =
        Node == Scope.RootNode ? Scope.FavoritesPath : ItemFullPath(Scope, Node, Node->Text());
    struct stat info {};
    if (::stat(DiskPath(path).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return TFolderId{info.st_dev, info.st_ino};
}

// A folder that is one of its own ancestors on disk (reached through a link back up) would be
// listed again inside itself without end.
bool LeadsBackUp(const TFavoritesScope& Scope, const TMSTreeNode* Folder) {
    const std::optional<TFolderId> id = FolderIdOf(Scope, Folder);
    if (!id)
        return false;
    for (const TMSTreeNode* up = Folder->Parent(); up; up = up->Parent()) {
        if (FolderIdOf(Scope, up) == id)
            return true;
        if (up == Scope.RootNode)
            break;
    }
    return false;
}

} // namespace

void ExpandFull(const TFavoritesScope& Scope, TMSTreeNode* Node) {
    OpenFoldersBelow(Scope, Node, [](TMSTreeNode* Folder) { Folder->Expand(false); });
}

void OpenFoldersBelow(const TFavoritesScope& Scope, TMSTreeNode* Node,
                      const std::function<void(TMSTreeNode* Folder)>& OpenFolder) {
    if (!Node)
        return;
    // Document order, reading the shape again after each step: opening a folder has just
    // replaced its placeholder by its content when the walk goes into it.
    TMSTreeNode* node = Node;
    while (node) {
        const bool enter = IsFolderNode(node) && (node == Node || !LeadsBackUp(Scope, node));
        if (enter)
            OpenFolder(node);
        if (enter && node->GetFirstChild()) {
            node = node->GetFirstChild();
            continue;
        }
        while (node != Node && !node->GetNextSibling())
            node = node->Parent();
        node = node == Node ? nullptr : node->GetNextSibling();
    }
}
