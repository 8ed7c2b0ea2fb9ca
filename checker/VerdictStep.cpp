/*
 * Finds the link a check belongs to and updates its images. ApplyVerdict and ClearCheckingMark
 * both go through TestedLink, which tries the position given and then walks the tree for the path.
 * ApplyVerdict also records the verdict, while ClearCheckingMark touches only the tree.
 */
#include "checker/VerdictStep.h"

#include "core/CheckResults.h"
#include "core/LinkImage.h"
#include "favorites/NodePaths.h"
#include "treeview/MSTreeNode.h"

namespace {

bool IsLinkWithPath(TMSTreeNode* Node, const std::string& Path, const TItemPathFn& ItemPath) {
    return !IsFolderNode(Node) && SameItemPath(ItemPath(Node), Path);
}

} // namespace

bool SameItemPath(const std::string& A, const std::string& B) {
    // Two paths are the same when neither sorts before the other, so "\News\A" and "\news\a"
    // match.
    const TCheckKeyLess less;
    return !less(A, B) && !less(B, A);
}

namespace {

// A position alone can name another item by now (a folder listed above it, items deleted or
// moved while the check ran); a report belongs to the shortcut that was tested.
TMSTreeNode* TestedLink(TMSTreeNodes& Items, int NodeIndex, const std::string& Path,
                        const TItemPathFn& ItemPath) {
    if (NodeIndex >= 0 && NodeIndex < Items.Count()) {
        // The path is compared even here, since the position may now hold another item.
        TMSTreeNode* atIndex = Items[NodeIndex];
        if (IsLinkWithPath(atIndex, Path, ItemPath))
            return atIndex;
    }
    for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext()) {
        if (IsLinkWithPath(node, Path, ItemPath))
            return node;
    }
    return nullptr;
}

} // namespace

TMSTreeNode* ApplyVerdict(TMSTreeNodes& Items, TCheckResults& Results, int NodeIndex,
                          const std::string& Path, int Image, const TItemPathFn& ItemPath) {
    TMSTreeNode* target = TestedLink(Items, NodeIndex, Path, ItemPath);
    if (target) {
        target->SetImageIndex(Image);
        target->SetSelectedIndex(Image);
    }
    // Outside the test above, so a verdict is kept even when its link is not shown.
    Results.Record(Path, Image);
    return target;
}

void ClearCheckingMark(TMSTreeNodes& Items, int NodeIndex, const std::string& Path,
                       const TItemPathFn& ItemPath) {
    TMSTreeNode* link = TestedLink(Items, NodeIndex, Path, ItemPath);
    // A link that already shows another image keeps it.
    if (link && link->ImageIndex() == imgLinkChecking) {
        link->SetImageIndex(imgLinkUnchecked);
        link->SetSelectedIndex(imgLinkUnchecked);
    }
}
