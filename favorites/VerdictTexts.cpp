/*
 * Builds the texts shown for a tree node from its image and from what the store remembers under
 * its item path. RowToolTip and LinkReasonLine ask in the same order: whether the path can stand
 * for this link at all, then whether the link is excluded, and only then for its reason and
 * history. A folder gets counts of the link images below it instead.
 */
#include "favorites/VerdictTexts.h"

#include "core/LinkImage.h"
#include "core/VerdictWords.h"
#include "favorites/FavoritesStore.h"
#include "favorites/MovedAddresses.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"

namespace {

const TCheckReason* ReasonOf(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    return Store.CheckReasons().LookUp(Store.ItemPath(Node));
}

const TLinkHistoryEntry* HistoryOf(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    return Store.History().LookUp(Store.ItemPath(Node));
}

bool IsExcludedNode(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    return Node != Store.RootNode() && Store.Exclusions().Covers(Store.ItemPath(Node));
}

// The image a link shows (images a link cannot carry count as not checked).
int LinkState(const TMSTreeNode* Node) {
    const int image = Node->ImageIndex();
    // CountsBelow uses the result as an array index, so an image outside the known ones has to be
    // replaced here.
    return IsVerdictImage(image) || image == imgLinkChecking ? image : imgLinkUnchecked;
}

TVerdictCounts CountsBelow(const TMSTreeNode* Folder) {
    TVerdictCounts counts{};
    // Only nodes already in the tree count: a folder not yet listed holds just its placeholder and
    // adds nothing.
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
        return FolderDescription(CountsBelow(Node), IsExcludedNode(Store, Node));
    const int image = LinkState(Node);
    // The reasons under its path are another item's.
    if (const std::string unkeepable = UnkeepableLinkReason(Store, Node); !unkeepable.empty())
        return VerdictHeading(image) + "\n" + unkeepable;
    // An exclusion hides the remembered reason and history, but the heading still names the image
    // shown.
    if (IsExcludedNode(Store, Node))
        return VerdictHeading(image) + "\n" + ReasonExcluded;
    const TCheckReason* reason = ReasonOf(Store, Node);
    // Stays empty without a reason, or when AllPermanent is false; WriteBackRefusal is not asked
    // then.
    const std::string notWritten =
        reason && reason->AllPermanent() ? WriteBackRefusal(reason->FinalUrl) : std::string();
    return LinkDescription(image, reason, notWritten, HistoryOf(Store, Node));
}

std::string LinkReasonLine(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    if (!Node || IsFolderNode(Node))
        return {};
    if (const std::string unkeepable = UnkeepableLinkReason(Store, Node); !unkeepable.empty())
        return unkeepable;
    if (IsExcludedNode(Store, Node))
        return ReasonExcluded;
    return LinkStatusLine(LinkState(Node), ReasonOf(Store, Node), HistoryOf(Store, Node));
}

std::string UnkeepableLinkReason(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    const TMSTreeNode* root = Store.RootNode();
    if (!Node || !root || Node == root || IsFolderNode(Node) || IsPlaceholder(Node) ||
        ItemPathIsExact(root, Node))
        return {};
    // Node's own name is examined in any case; the climb then ends at the first ancestor that ends
    // the item path, whose name is not part of it.
    for (const TMSTreeNode* name = Node; name && (name == Node || !EndsItemPath(name, root));
         name = name->Parent()) {
        if (name->Text().find('\\') != std::string::npos)
            return "not checkable: a backslash in the name";
    }
    // The path is not exact although no name in it holds a backslash, so a name itself must be at
    // fault.
    return "not checkable: a name that no file can have";
}
