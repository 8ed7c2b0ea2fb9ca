// Moving a node with its subtree, and copying one node's attributes onto another.
#include "treeview/MSTreeNode.h"

#include <cmath>

namespace {

// The caret may wander while a node changes places (a collapse can push it off a hidden
// row); the program must hear of none of that, error or not.
class TChangeEventsSuspended {
public:
    explicit TChangeEventsSuspended(TMSTreeViewHost& View) : FView(View) {
        FView.SuspendChangeEvents(true);
    }
    ~TChangeEventsSuspended() { FView.SuspendChangeEvents(false); }
    TChangeEventsSuspended(const TChangeEventsSuspended&) = delete;
    TChangeEventsSuspended& operator=(const TChangeEventsSuspended&) = delete;

private:
    TMSTreeViewHost& FView;
};

// The node after Node in document order, staying inside Top's subtree; nil at its end.
TMSTreeNode* NextInSubtree(const TMSTreeNode* Top, const TMSTreeNode* Node) {
    if (TMSTreeNode* child = Node->GetFirstChild())
        return child;
    while (Node != Top && !Node->GetNextSibling())
        Node = Node->Parent();
    return Node == Top ? nullptr : Node->GetNextSibling();
}

// Gives the moved subtree keys that fit between its neighbours in document order, spaced
// evenly through the gap; where the gap cannot hold them (or the neighbours are out of
// order, as after a sort), the keys are renumbered from the node before it, which restores
// the whole tree's order at the cost of a walk to the end. Keys stay positive at the front of
// the tree, where a later insertion halves the first node's key.
void KeySubtree(TMSTreeNodes& Items, TMSTreeNode* Top) {
    TMSTreeNode* last = Top;
    int count = 1;
    for (TMSTreeNode* node = NextInSubtree(Top, Top); node; node = NextInSubtree(Top, node)) {
        last = node;
        ++count;
    }
    TMSTreeNode* prev = Top->GetPrev();
    const TMSTreeNode* next = last->GetNext();
    long double low;
    long double high;
    if (prev && next) {
        low = prev->OrderKey();
        high = next->OrderKey();
    } else if (prev) {
        low = prev->OrderKey();
        high = low + count + 1;
    } else if (next) {
        low = 0;
        high = next->OrderKey();
    } else {
        low = 0;
        high = count + 1;
    }
    bool fits = std::isfinite(low) && std::isfinite(high) && low < high;
    if (fits) {
        const long double step = (high - low) / (count + 1);
        long double before = low;
        int i = 1;
        for (TMSTreeNode* node = Top; node && fits; node = NextInSubtree(Top, node), ++i) {
            const long double key = low + step * i;
            fits = before < key && key < high;
            node->SetOrderKey(key);
            before = key;
        }
    }
    if (!fits)
        Items.RenumberOrderKeys(prev);
}

} // namespace

void TMSTreeNode::MoveTo(TMSTreeNode* Destination, TNodeMoveMode Mode) {
    // Into its own subtree, or under itself: there is no such place.
    if (Destination && (Destination->HasAsParent(this) ||
                        (Destination == this && (Mode == nmAddChild || Mode == nmAddChildFirst))))
        return;
    // A native tree refuses an item that is gone or a place in another tree. Nothing has
    // changed yet at this point, so the tree stays whole.
    if (FItemId == 0 || FDeleting ||
        (Destination &&
         (Destination->FItemId == 0 || Destination->FDeleting || Destination->FOwner != FOwner)))
        throw EOutOfResources("Unable to insert an item");

    // Where the node goes: under which parent, and first, last or after which sibling.
    TMSTreeNode* newParent = nullptr;
    TNodeInsertPos pos = ipLast;
    TMSTreeNode* after = nullptr;
    switch (Mode) {
    case nmAdd:
    case nmAddFirst:
        newParent = Destination ? Destination->FParent : nullptr;
        pos = Mode == nmAdd ? ipLast : ipFirst;
        break;
    case nmAddChild:
    case nmAddChildFirst:
        newParent = Destination;
        pos = Mode == nmAddChild ? ipLast : ipFirst;
        break;
    case nmInsert:
        // Just before Destination; when that is this node's own next sibling, the node
        // stays where it is.
        newParent = Destination ? Destination->FParent : nullptr;
        after = Destination ? Destination->FPrevSibling : nullptr;
        if (after == this)
            after = FPrevSibling;
        pos = after ? ipAfter : ipFirst;
        break;
    default:
        return;
    }

    TMSTreeViewHost& view = TreeView();
    TMSTreeNodes& items = *FOwner;
    const TChangeEventsSuspended suspended(view);
    const bool hadChildren = FHasChildren;
    const bool wasSelected = FSelectedBit;

    // The only child leaves: its parent loses its expand button.
    if (FParent && FParent->CompareCount(1)) {
        TMSTreeNode* oldParent = FParent;
        oldParent->SetExpanded(false);
        oldParent->SetHasChildren(false);
    }

    // The subtree hangs on the node, so it follows in its order. Every moved node gets a new
    // item, as a native tree makes new items for a moved branch: the old item ids now find
    // nothing.
    TMSTreeShape::Unlink(items, this);
    TMSTreeShape::Link(items, this, newParent, pos, after);
    for (TMSTreeNode* node = this; node; node = NextInSubtree(this, node))
        if (std::unique_ptr<TMSTreeNode> owned = TMSTreeShape::ReleaseItem(items, node))
            TMSTreeShape::AdoptItem(items, std::move(owned));
    view.ShapeChanged();

    // Keys before any handler runs below, so that nodes it adds find the order intact.
    KeySubtree(items, this);

    // The new item is given everything the node shows (a sorted tree sorts it into place).
    Assign(*this);
    SetHasChildren(hadChildren);
    if (wasSelected && !FSelectedBit)
        SetSelected(true);

    // The new parent opens, with its events: a folder listed on first expansion is listed now.
    if (newParent) {
        newParent->SetHasChildren(true);
        newParent->SetExpanded(true);
    }
}

// Copies every attribute of Source. The parameter's type is the whole check of what can be
// assigned: any node class is a TMSTreeNode, and nothing else converts to one, so the
// "Cannot assign a %s to a %s" case of an untyped source cannot arise.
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

bool TMSTreeNode::IsEqual(const TMSTreeNode& Node) const {
    return FText == Node.FText && FData == Node.FData;
}
