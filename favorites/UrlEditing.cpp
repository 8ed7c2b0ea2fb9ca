#include "favorites/UrlEditing.h"

#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"
#include "platform/Opener.h"

#include <QClipboard>
#include <QGuiApplication>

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
    // destination over the address just typed. The history was the old address's too.
    const std::string itemPath = NodePath(Selected, Selected->Text(), Scope.RootNode);
    if (Scope.CheckReasons)
        Scope.CheckReasons->Remove(itemPath);
    if (Scope.History)
        Scope.History->Remove(itemPath);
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
