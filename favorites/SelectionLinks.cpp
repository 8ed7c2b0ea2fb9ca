/*
 * Turns selected nodes into a flat list of links in two passes, listing the selected folders from
 * disk before collecting, since an unlisted folder holds only a placeholder.
 */
#include "favorites/SelectionLinks.h"

#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"

#include <unordered_set>

std::vector<TMSTreeNode*> LinksOfSelection(TFavoritesStore& Store,
                                           const std::vector<TMSTreeNode*>& Selections) {
    std::vector<TMSTreeNode*> folders;
    for (TMSTreeNode* node : Selections)
        if (node && IsFolderNode(node))
            folders.push_back(node);
    // Listed only: the folders stay closed.
    Store.ListFoldersBelow(folders);

    std::vector<TMSTreeNode*> links;
    std::unordered_set<const TMSTreeNode*> taken;
    const auto take = [&](TMSTreeNode* Link) {
        // With a folder and a link inside it both selected, the second insert fails, so the first
        // position counts.
        if (!IsFolderNode(Link) && !IsPlaceholder(Link) && taken.insert(Link).second)
            links.push_back(Link);
    };
    for (TMSTreeNode* node : Selections) {
        if (!node)
            continue;
        if (!IsFolderNode(node)) {
            take(node);
            continue;
        }
        // GetNext runs on past the folder's last descendant; HasAsParent ends the walk there.
        for (TMSTreeNode* below = node->GetFirstChild(); below && below->HasAsParent(node);
             below = below->GetNext())
            take(below);
    }
    return links;
}
