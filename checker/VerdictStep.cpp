#include "checker/VerdictStep.h"

#include "checker/LinkImage.h"
#include "treeview/MSTreeNode.h"

namespace {

bool IsLinkWithPath(TMSTreeNode* Node, const TVerdictBook& Results, const std::string& Path,
                    const TItemPathFn& ItemPath) {
    return Node->ImageIndex() != imgFolderClosed && Results.SameKey(ItemPath(Node), Path);
}

} // namespace

TMSTreeNode* ApplyVerdict(TMSTreeNodes& Items, TVerdictBook& Results, int NodeIndex,
                          const std::string& Path, int Image, const TItemPathFn& ItemPath) {
    // A position alone can name another item by now (a folder listed above it, items deleted
    // or moved while the check ran); the verdict belongs to the shortcut that was tested.
    TMSTreeNode* target = nullptr;
    if (NodeIndex >= 0 && NodeIndex < Items.Count()) {
        TMSTreeNode* atIndex = Items[NodeIndex];
        if (IsLinkWithPath(atIndex, Results, Path, ItemPath))
            target = atIndex;
    }
    for (TMSTreeNode* node = Items.GetFirstNode(); node && !target; node = node->GetNext()) {
        if (IsLinkWithPath(node, Results, Path, ItemPath))
            target = node;
    }

    if (target) {
        target->SetImageIndex(Image);
        target->SetSelectedIndex(Image);
    }
    Results.Record(Path, Image);
    return target;
}
