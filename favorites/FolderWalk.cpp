#include "favorites/FolderWalk.h"

#include "favorites/FolderId.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"

#include <chrono>
#include <vector>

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
