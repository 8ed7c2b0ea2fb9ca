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
void OpenFoldersOf(std::string_view ItemPath, TMSTreeNode* Root, const TOpenFolder& OpenFolder) {
    TMSTreeNode* folder = Root;
    OpenFolder(folder);
    if (!ItemPath.empty() && ItemPath.front() == '\\')
        ItemPath.remove_prefix(1);
    for (auto slash = ItemPath.find('\\'); slash != std::string_view::npos;
         slash = ItemPath.find('\\')) {
        folder = ChildFolderNamed(folder, ItemPath.substr(0, slash));
        if (!folder)
            return; // gone from disk or renamed: nothing to list
        OpenFolder(folder);
        ItemPath.remove_prefix(slash + 1);
    }
}

} // namespace

std::vector<TMSTreeNode*> GatherBrokenLinks(TFavoritesStore& Store, const TOpenFolder& OpenFolder) {
    if (!Store.RootNode())
        return {};
    // Copied first: opening a folder may put results back, never changes the list itself, yet
    // a walk over a copy cannot be upset by it.
    std::vector<std::string> brokenPaths;
    for (const auto& [key, image] : Store.CheckResults())
        if (image == imgLinkBroken)
            brokenPaths.push_back(key);
    for (const std::string& path : brokenPaths) {
        // The root can be replaced by a listing; take it anew for each path.
        if (TMSTreeNode* root = Store.RootNode())
            OpenFoldersOf(path, root, OpenFolder);
    }

    std::vector<TMSTreeNode*> broken;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (!IsFolderNode(node) && node->ImageIndex() == imgLinkBroken)
            broken.push_back(node);
    return broken;
}
