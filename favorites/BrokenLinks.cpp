#include "favorites/BrokenLinks.h"

#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"

#include <string>
#include <unordered_set>

namespace {

// The item paths of the folders that hold a link remembered as broken, with every folder above
// them: "\A\B\link.url" gives "\A" and "\A\B".
std::unordered_set<std::string> FoldersOfBrokenLinks(const TFavoritesStore& Store) {
    std::unordered_set<std::string> folders;
    for (const auto& [key, image] : Store.CheckResults()) {
        if (image != imgLinkBroken || Store.Exclusions().Covers(key))
            continue;
        for (auto slash = key.find('\\', 1); slash != std::string::npos;
             slash = key.find('\\', slash + 1))
            folders.insert(key.substr(0, slash));
    }
    return folders;
}

// Opens Root, then, from the top down, each folder below it whose item path is in Folders. A
// folder is entered only once it has been opened, so that its children are the listed ones.
void OpenFolders(const std::unordered_set<std::string>& Folders, TMSTreeNode* Root,
                 const TOpenFolder& OpenFolder) {
    struct TLevel {
        TMSTreeNode* Folder;
        std::string Path;
    };
    OpenFolder(Root);
    std::vector<TLevel> pending{{Root, std::string()}};
    while (!pending.empty()) {
        const TLevel level = std::move(pending.back());
        pending.pop_back();
        for (TMSTreeNode* child = level.Folder->GetFirstChild(); child;
             child = child->GetNextSibling()) {
            if (!IsFolderNode(child))
                continue;
            std::string path = level.Path + "\\" + child->Text();
            if (!Folders.contains(path))
                continue;
            OpenFolder(child);
            pending.push_back({child, std::move(path)});
        }
    }
}

} // namespace

std::vector<TMSTreeNode*> GatherBrokenLinks(TFavoritesStore& Store, const TOpenFolder& OpenFolder,
                                            const std::function<TListingState()>& CurrentState) {
    if (!Store.RootNode())
        return {};
    const std::unordered_set<std::string> folders = FoldersOfBrokenLinks(Store);
    Store.ListingManyFolders(
        [&] {
            if (TMSTreeNode* root = Store.RootNode())
                OpenFolders(folders, root, OpenFolder);
        },
        CurrentState);

    std::vector<TMSTreeNode*> broken;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (!IsFolderNode(node) && node->ImageIndex() == imgLinkBroken)
            broken.push_back(node);
    return broken;
}
