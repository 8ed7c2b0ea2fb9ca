#include "favorites/DontCheck.h"

#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"

namespace {

bool CanBeExcluded(TFavoritesStore& Store, const TMSTreeNode* Node) {
    return Node && !IsPlaceholder(Node) && ItemPathIsExact(Store.Scope(), Node);
}

void ShowShownVerdict(const TFavoritesStore& Store, TMSTreeNode* Link) {
    if (Link->ImageIndex() == imgLinkChecking)
        return;
    const auto shown = Store.ShownVerdict(Store.ItemPath(Link));
    const int image = shown && IsVerdictImage(*shown) ? *shown : imgLinkUnchecked;
    if (Link->ImageIndex() != image || Link->SelectedIndex() != image) {
        Link->SetImageIndex(image);
        Link->SetSelectedIndex(image);
    }
}

} // namespace

bool AllExcluded(const TFavoritesStore& Store, const std::vector<TMSTreeNode*>& Selection) {
    if (Selection.empty())
        return false;
    for (const TMSTreeNode* node : Selection)
        if (!node || node == Store.RootNode() || !Store.Exclusions().Covers(Store.ItemPath(node)))
            return false;
    return true;
}

TExclusionChange ToggleExclusions(TFavoritesStore& Store,
                                  const std::vector<TMSTreeNode*>& Selection) {
    TExclusionChange change;
    change.Excluded = !AllExcluded(Store, Selection);
    for (TMSTreeNode* node : Selection) {
        if (!CanBeExcluded(Store, node))
            continue;
        const std::string itemPath = Store.ItemPath(node);
        if (change.Excluded) {
            change.Changed += Store.Exclusions().Add(itemPath) ? 1 : 0;
        } else {
            change.Changed += Store.Exclusions().Contains(itemPath) ? 1 : 0;
            Store.Exclusions().Remove(itemPath);
            change.StillCovered += Store.Exclusions().Covers(itemPath) ? 1 : 0;
        }
    }
    for (TMSTreeNode* node : Selection)
        if (CanBeExcluded(Store, node))
            ShowExclusionMarks(Store, node);
    return change;
}

void ShowExclusionMarks(TFavoritesStore& Store, TMSTreeNode* Node) {
    if (!Node)
        return;
    if (!IsFolderNode(Node)) {
        if (!IsPlaceholder(Node))
            ShowShownVerdict(Store, Node);
        return;
    }
    for (TMSTreeNode* node = Node->GetFirstChild(); node && node->HasAsParent(Node);
         node = node->GetNext())
        if (!IsFolderNode(node) && !IsPlaceholder(node))
            ShowShownVerdict(Store, node);
}
