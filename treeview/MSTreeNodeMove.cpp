// Moving a node with its subtree. (Being written; replaced by the full move.)
#include "treeview/MSTreeNode.h"

void TMSTreeNode::MoveTo(TMSTreeNode*, TNodeMoveMode) {
    throw EOutOfResources("Unable to insert an item");
}

void TMSTreeNode::Assign(const TMSTreeNode& Source) {
    SetText(Source.Text());
    SetData(Source.Data());
    SetOrderKey(Source.OrderKey());
    SetImageIndex(Source.ImageIndex());
    SetSelectedIndex(Source.SelectedIndex());
    SetStateIndex(Source.StateIndex());
    SetOverlayIndex(Source.OverlayIndex());
    SetFocused(Source.Focused());
    SetDropTarget(Source.DropTarget());
    SetCut(Source.Cut());
    SetHasChildren(Source.HasChildren());
}
