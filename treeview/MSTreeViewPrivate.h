#pragma once

// What the parts of the tree control share among themselves: row geometry, the pending press,
// node guards and small helpers. Not for use outside the control.

#include "treeview/MSTreeView.h"

#include <QMouseEvent>
#include <algorithm>
#include <cstddef>

namespace mstreeview {

// Makes screen readers see the control's rows (MSTreeViewAccessible.cpp); once per program.
void InstallAccessibility();
// The position of Node among the rows a screen reader sees, or -1.
int AccessibleRowOf(TMSTreeView* View, const TMSTreeNode* Node);

// A row's text is shown through a buffer of this size, as the native control asks for it.
constexpr std::size_t kTextBufferSize = 260;
// Space around a label's text inside its highlight.
constexpr int kLabelPadding = 2;
// Space left of the first indent column.
constexpr int kLeftMargin = 2;
// Characters a tooltip may carry.
constexpr int kMaxTipLength = 79;

inline bool MouseButtonOf(Qt::MouseButton Button, TMouseButton& Result) {
    switch (Button) {
    case Qt::LeftButton:
        Result = mbLeft;
        return true;
    case Qt::RightButton:
        Result = mbRight;
        return true;
    case Qt::MiddleButton:
        Result = mbMiddle;
        return true;
    default:
        return false;
    }
}

// The node that follows Node's whole subtree in document order, or nil.
inline TMSTreeNode* AfterSubtree(TMSTreeNode* Node) {
    while (Node && !Node->GetNextSibling())
        Node = Node->Parent();
    return Node ? Node->GetNextSibling() : nullptr;
}

// The outermost collapsed ancestor of Node, or nil when all its ancestors are expanded.
inline TMSTreeNode* HiddenUnder(TMSTreeNode* Node) {
    TMSTreeNode* hidden = nullptr;
    for (TMSTreeNode* node = Node ? Node->Parent() : nullptr; node; node = node->Parent())
        if (!node->Expanded())
            hidden = node;
    return hidden;
}

} // namespace mstreeview

// Where the parts of one row lie, in viewport coordinates.
struct TMSTreeView::TRowGeometry {
    QRect Row;
    QRect Button;
    QRect State;
    QRect Icon;
    QRect Label;
    int Column = -1; // the indent column holding the row's button and line joint
};

// A press that the control holds until its release or the start of a drag, as a native tree
// tracks the pointer before it decides between a click and a drag.
struct TMSTreeView::TPendingPress {
    Qt::MouseButton Button = Qt::NoButton;
    QPoint Pos;
    TShiftState Shift = 0;
    TMSTreeNode* Node = nullptr;
    bool Tracking = false;
    bool WasCaret = false;
    bool OnLabel = false;
    bool Double = false;
};

// Keeps a node reference that an event handler may invalidate by deleting the node: the
// control's deletion report clears it.
class TMSTreeView::TNodeGuard {
public:
    TNodeGuard(TMSTreeView& View, TMSTreeNode* Value) : FView(View), Node(Value) {
        FView.FGuards.push_back(&Node);
    }
    ~TNodeGuard() {
        auto& guards = FView.FGuards;
        guards.erase(std::find(guards.begin(), guards.end(), &Node));
    }
    TNodeGuard(const TNodeGuard&) = delete;
    TNodeGuard& operator=(const TNodeGuard&) = delete;

private:
    TMSTreeView& FView;

public:
    TMSTreeNode* Node;
};
