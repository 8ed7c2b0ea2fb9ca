#include "favorites/UrlEditing.h"

#include "favorites/FolderId.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "platform/DiskPath.h"
#include "platform/Opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <chrono>
#include <vector>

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

namespace {

// How often a long "Expand node full" lets the window redraw and take its timers.
constexpr std::chrono::milliseconds AnswerInterval{50};

// The tree is drawn only when the window is let answer, not after every folder.
class TQuietWalk {
public:
    explicit TQuietWalk(TMSTreeNodes& Items) : FItems(Items) { FItems.BeginUpdate(); }
    ~TQuietWalk() {
        if (FQuiet)
            FItems.EndUpdate();
    }
    TQuietWalk(const TQuietWalk&) = delete;
    TQuietWalk& operator=(const TQuietWalk&) = delete;

    void Answer(const std::function<void()>& KeepAnswering) {
        FItems.EndUpdate();
        FQuiet = false;
        KeepAnswering();
        FItems.BeginUpdate();
        FQuiet = true;
    }

private:
    TMSTreeNodes& FItems;
    bool FQuiet = true;
};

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

void ExpandFull(const TFavoritesScope& Scope, TMSTreeNode* Node, bool ListFolders,
                const std::function<void()>& KeepAnswering) {
    OpenFoldersBelow(
        Scope, Node, ListFolders, [](TMSTreeNode* Folder) { Folder->Expand(false); },
        KeepAnswering);
}

void OpenFoldersBelow(const TFavoritesScope& Scope, TMSTreeNode* Node, bool ListFolders,
                      const std::function<void(TMSTreeNode* Folder)>& OpenFolder,
                      const std::function<void()>& KeepAnswering) {
    if (!Node)
        return;
    using TClock = std::chrono::steady_clock;
    // The first folder opened is shown at once, then the window answers every AnswerInterval;
    // so a walk always lets the window answer at least once, whatever the machine's speed.
    TClock::time_point nextAnswer = TClock::time_point::min();
    TVisitedFolders visited;
    TQuietWalk quiet(Node->Owner());
    std::vector<TWalkLevel> levels; // the folders above node, down from Node
    TMSTreeNode* node = Node;
    std::string path =
        Node == Scope.RootNode ? Scope.FavoritesPath : ItemFullPath(Scope, Node, Node->Text());
    // Document order, reading the shape again after each step: a folder has just been listed
    // when the walk goes into it.
    while (node) {
        const bool enter =
            IsFolderNode(node) && ListFolderOfWalk(node->Owner(), node, path, ListFolders, visited);
        if (enter) {
            OpenFolder(node);
            if (KeepAnswering && TClock::now() >= nextAnswer) {
                quiet.Answer(KeepAnswering);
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
