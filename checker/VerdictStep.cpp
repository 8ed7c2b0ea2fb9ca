#include "checker/VerdictStep.h"

#include "datafiles/CheckResults.h"
#include "treeview/LinkImage.h"
#include "treeview/MSTreeNode.h"

namespace {

bool IsLinkWithPath(TMSTreeNode* Node, const std::string& Path, const TItemPathFn& ItemPath) {
    return Node->ImageIndex() != imgFolderClosed && SameItemPath(ItemPath(Node), Path);
}

} // namespace

bool SameItemPath(const std::string& A, const std::string& B) {
    const TCheckKeyLess less;
    return !less(A, B) && !less(B, A);
}

TMSTreeNode* ApplyVerdict(TMSTreeNodes& Items, TCheckResults& Results, int NodeIndex,
                          const std::string& Path, int Image, const TItemPathFn& ItemPath) {
    // A position alone can name another item by now (a folder listed above it, items deleted
    // or moved while the check ran); the verdict belongs to the shortcut that was tested.
    TMSTreeNode* target = nullptr;
    if (NodeIndex >= 0 && NodeIndex < Items.Count()) {
        TMSTreeNode* atIndex = Items[NodeIndex];
        if (IsLinkWithPath(atIndex, Path, ItemPath))
            target = atIndex;
    }
    for (TMSTreeNode* node = Items.GetFirstNode(); node && !target; node = node->GetNext()) {
        if (IsLinkWithPath(node, Path, ItemPath))
            target = node;
    }

    if (target) {
        target->SetImageIndex(Image);
        target->SetSelectedIndex(Image);
    }
    Results.Record(Path, Image);
    return target;
}
