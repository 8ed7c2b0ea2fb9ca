#include "favorites/BrokenLinks.h"

#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"

#include <string>
#include <unordered_set>

namespace {

// The item paths of the folders that hold a link remembered as broken, with every folder above
// them and the top folder as "": "\A\B\link.url" gives "", "\A" and "\A\B".
std::unordered_set<std::string> FoldersOfBrokenLinks(const TFavoritesStore& Store) {
    std::unordered_set<std::string> folders;
    for (const auto& [key, image] : Store.CheckResults()) {
        if (image != imgLinkBroken || Store.Exclusions().Covers(key))
            continue;
        folders.insert(std::string());
        for (auto slash = key.find('\\', 1); slash != std::string::npos;
             slash = key.find('\\', slash + 1))
            folders.insert(key.substr(0, slash));
    }
    return folders;
}

// Opens the top folder, then each folder below it whose item path is in Folders, in document
// order: a folder is opened before the folders inside it, which are entered only once it has
// been listed, and before the folders that follow it. Listed in this order, a folder's links go
// in just before folders not yet listed, never before a large part of the tree already listed,
// which would make the tree number its order keys anew over that part again and again. The
// verdicts go back once, after the last folder, not after each one.
void OpenFolders(const std::unordered_set<std::string>& Folders, TFavoritesStore& Store) {
    struct TLevel {
        TMSTreeNode* Next; // the next child of the folder to look at
        std::string Path;  // the folder's item path
    };
    TMSTreeNode* root = Store.RootNode();
    if (!Folders.contains(std::string()))
        return;
    Store.OpenFolder(root, TFavoritesStore::TPutBack::Later);
    std::vector<TLevel> levels{{root->GetFirstChild(), std::string()}};
    while (!levels.empty()) {
        TMSTreeNode* child = levels.back().Next;
        if (!child) {
            levels.pop_back();
            continue;
        }
        levels.back().Next = child->GetNextSibling();
        if (!IsFolderNode(child))
            continue;
        std::string path = levels.back().Path + "\\" + child->Text();
        if (!Folders.contains(path))
            continue;
        Store.OpenFolder(child, TFavoritesStore::TPutBack::Later);
        levels.push_back({child->GetFirstChild(), std::move(path)});
    }
    Store.PutBackVerdicts();
}

} // namespace

std::vector<TMSTreeNode*> GatherBrokenLinks(TFavoritesStore& Store) {
    if (!Store.RootNode())
        return {};
    OpenFolders(FoldersOfBrokenLinks(Store), Store);

    std::vector<TMSTreeNode*> broken;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (!IsFolderNode(node) && node->ImageIndex() == imgLinkBroken)
            broken.push_back(node);
    return broken;
}
