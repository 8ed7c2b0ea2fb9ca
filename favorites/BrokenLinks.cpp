#include "favorites/BrokenLinks.h"

#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"

#include <string_view>

namespace {

TMSTreeNode* ChildFolderNamed(TMSTreeNode* Parent, std::string_view Name) {
    for (TMSTreeNode* child = Parent->GetFirstChild(); child; child = child->GetNextSibling())
        if (IsFolderNode(child) && child->Text() == Name)
            return child;
    return nullptr;
}

// Opens, from the top down, the folders of an item path ("\A\B\link.url" opens A, then B).
// The verdicts go back once the caller has opened every path.
void OpenFoldersOf(std::string_view ItemPath, TFavoritesStore& Store, TMSTreeNode* Root) {
    const auto open = [&Store](TMSTreeNode* Folder) {
        Store.OpenFolder(Folder, TFavoritesStore::TPutBack::Later);
    };
    TMSTreeNode* folder = Root;
    open(folder);
    if (!ItemPath.empty() && ItemPath.front() == '\\')
        ItemPath.remove_prefix(1);
    for (auto slash = ItemPath.find('\\'); slash != std::string_view::npos;
         slash = ItemPath.find('\\')) {
        folder = ChildFolderNamed(folder, ItemPath.substr(0, slash));
        if (!folder)
            return; // gone from disk or renamed: nothing to list
        open(folder);
        ItemPath.remove_prefix(slash + 1);
    }
}

} // namespace

std::vector<TMSTreeNode*> GatherBrokenLinks(TFavoritesStore& Store) {
    if (!Store.RootNode())
        return {};
    // Copied first: opening a folder never changes the list itself, yet a walk over a copy
    // cannot be upset by it.
    std::vector<std::string> brokenPaths;
    for (const auto& [key, image] : Store.CheckResults())
        if (image == imgLinkBroken)
            brokenPaths.push_back(key);
    for (const std::string& path : brokenPaths)
        OpenFoldersOf(path, Store, Store.RootNode());
    if (!brokenPaths.empty())
        Store.PutBackVerdicts();

    std::vector<TMSTreeNode*> broken;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (!IsFolderNode(node) && node->ImageIndex() == imgLinkBroken)
            broken.push_back(node);
    return broken;
}
