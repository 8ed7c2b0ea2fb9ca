#include "favorites/SelectionLinks.h"

#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "favorites/UrlEditing.h"

#include <unordered_set>

std::vector<TMSTreeNode*> LinksOfSelection(TFavoritesStore& Store,
                                           const std::vector<TMSTreeNode*>& Selections) {
    bool anyFolder = false;
    for (TMSTreeNode* node : Selections) {
        if (node && IsFolderNode(node)) {
            // Listed only: the folders stay closed.
            OpenFoldersBelow(Store.Scope(), node, true, [](TMSTreeNode*) {});
            anyFolder = true;
        }
    }
    if (anyFolder)
        PutBackCheckResults(Store.Items(), Store.RootNode(),
                            [&](const std::string& Key) { return Store.ShownVerdict(Key); });

    std::vector<TMSTreeNode*> links;
    std::unordered_set<const TMSTreeNode*> taken;
    const auto take = [&](TMSTreeNode* Link) {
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
        for (TMSTreeNode* below = node->GetFirstChild(); below && below->HasAsParent(node);
             below = below->GetNext())
            take(below);
    }
    return links;
}
