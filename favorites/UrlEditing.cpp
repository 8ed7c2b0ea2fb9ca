#include "favorites/UrlEditing.h"

#include "favorites/FolderId.h"
#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"
#include "platform/Opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <vector>

TDesktop SystemDesktop() {
    TDesktop desktop;
    desktop.Open = [](const std::string& Address) { OpenAddress(Address); };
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
    Desktop.Open(AddressBar);
    return true;
}

namespace {

// How often a long "Expand node full" lets the window redraw and take its timers.
constexpr std::chrono::milliseconds AnswerInterval{40};

std::optional<TFolderId> FolderIdAt(const std::string& ItemFullPath) {
    struct stat info {};
    if (::stat(DiskPath(ItemFullPath).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return TFolderId{info.st_dev, info.st_ino};
}

// A folder of the walk and its full path (backslashes, as item paths keep them).
struct TWalkLevel {
    const TMSTreeNode* Folder;
    std::string Path;
};

// The full path of Child, a child of Level's folder, as ItemFullPath would give it, from the
// parent's path instead of a walk up: a deep tree costs one step per node.
std::string ChildPath(const TFavoritesScope& Scope, const TWalkLevel& Level,
                      const TMSTreeNode* Child) {
    return (EndsItemPath(Level.Folder, Scope.RootNode) ? Scope.FavoritesPath : Level.Path) + "\\" +
           Child->Text();
}

} // namespace

void ExpandFull(const TFavoritesScope& Scope, TMSTreeNode* Node,
                const std::function<void()>& KeepAnswering) {
    if (!Node)
        return;
    using TClock = std::chrono::steady_clock;
    TClock::time_point nextAnswer = TClock::now() + AnswerInterval;
    // Each folder on disk is opened once: a second link to it, or one back up, is shown but
    // not opened. A folder whose identity cannot be read (gone from disk) is opened all the
    // same; its listing adds nothing.
    TVisitedFolders visited;
    std::vector<TWalkLevel> levels; // the folders above node, down from Node
    TMSTreeNode* node = Node;
    std::string path =
        Node == Scope.RootNode ? Scope.FavoritesPath : ItemFullPath(Scope, Node, Node->Text());
    // Document order, reading the shape again after each step: the expanding event has just
    // replaced a folder's placeholder by its content when the walk goes into it.
    while (node) {
        bool enter = false;
        if (IsFolderNode(node)) {
            const std::optional<TFolderId> id = FolderIdAt(path);
            enter = !id || visited.Enter(*id);
        }
        if (enter) {
            node->Expand(false);
            if (KeepAnswering && TClock::now() >= nextAnswer) {
                KeepAnswering();
                nextAnswer = TClock::now() + AnswerInterval;
            }
        }
        if (enter && node->GetFirstChild()) {
            levels.push_back({node, std::move(path)});
            node = node->GetFirstChild();
            path = ChildPath(Scope, levels.back(), node);
            continue;
        }
        while (node != Node && !node->GetNextSibling()) {
            node = node->Parent();
            levels.pop_back();
        }
        if (node == Node)
            break;
        node = node->GetNextSibling();
        path = ChildPath(Scope, levels.back(), node);
    }
}
