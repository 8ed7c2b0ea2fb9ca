#include "favorites/VerdictTexts.h"

#include "core/LinkImage.h"
#include "core/VerdictWords.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"

namespace {

const TCheckReason* ReasonOf(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    return Store.CheckReasons().LookUp(Store.ItemPath(Node));
}

// The image a link shows (images a link cannot carry count as not checked).
int LinkState(const TMSTreeNode* Node) {
    const int image = Node->ImageIndex();
    return IsVerdictImage(image) || image == imgLinkChecking ? image : imgLinkUnchecked;
}

TVerdictCounts CountsBelow(const TMSTreeNode* Folder) {
    TVerdictCounts counts{};
    for (const TMSTreeNode* node = Folder->GetFirstChild(); node && node->HasAsParent(Folder);
         node = node->GetNext()) {
        if (!IsFolderNode(node) && !IsPlaceholder(node))
            ++counts[static_cast<std::size_t>(LinkState(node))];
    }
    return counts;
}

} // namespace

std::string RowToolTip(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    if (!Node || IsPlaceholder(Node))
        return {};
    if (IsFolderNode(Node))
        return FolderDescription(CountsBelow(Node));
    return LinkDescription(LinkState(Node), ReasonOf(Store, Node));
}

std::string LinkReasonLine(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    if (!Node || IsFolderNode(Node))
        return {};
    return LinkStatusLine(LinkState(Node), ReasonOf(Store, Node));
}
