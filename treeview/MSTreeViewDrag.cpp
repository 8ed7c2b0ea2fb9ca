// Dragging within the control: the control itself is the source.
#include "treeview/MSTreeViewPrivate.h"

#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QTimer>

using namespace mstreeview;

// ---------------------------------------------------------------------------------------------
// Dragging: the control itself is the source; no list of nodes travels with the drag.

void TMSTreeView::BeginNativeDrag() {
    const TPendingPress press = *FPress;
    FPress.reset();
    if (OnMouseDown)
        OnMouseDown(this, mbLeft, press.Shift, press.Pos.x(), press.Pos.y());
    setFocus(Qt::MouseFocusReason);
    TNodeGuard node(*this, GetNodeAt(press.Pos.x(), press.Pos.y()));
    if (node.Node && FSelection.DragStarted) {
        node.Node->SetFocused(true);
        // A selected node keeps the whole selection; any other becomes the only one.
        node.Node->SetSelected(true);
        TMSTreeNode* imageNode = FDragNode;
        if (!imageNode) {
            const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
            imageNode = GetNodeAt(at.x(), at.y());
        }
        RunDrag(imageNode ? imageNode : node.Node);
    }
    FDragNode = nullptr;
}

void TMSTreeView::RunDrag(TMSTreeNode* Node) {
    FDragging = true;
    FDropDone = false;
    TNodeGuard node(*this, Node);
    if (OnStartDrag)
        OnStartDrag(this);
    FLastDropTarget = nullptr;
    FDragNode = nullptr;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(DragMimeType), QByteArray());
    drag->setMimeData(mime);
    if (node.Node) {
        // One row, whatever the number of selected nodes.
        drag->setPixmap(RowPixmap(node.Node));
        drag->setHotSpot(QPoint(2, 2));
    }
    QPointer<TMSTreeView> self(this);
    const Qt::DropAction action = ExecDrag(drag);
    if (!self)
        return;
    FDragging = false;
    FAutoScroll->stop();
    QObject* target = nullptr;
    QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (FDropDone) {
        target = this;
        at = FDropPos;
    } else if (action != Qt::IgnoreAction) {
        target = drag->target();
    }
    if (OnEndDrag)
        OnEndDrag(this, target, at.x(), at.y());
    FLastDropTarget = nullptr;
    // The highlight of the last target has served its purpose once the drag is over.
    SetDropHilite(nullptr);
    viewport()->update();
}

Qt::DropAction TMSTreeView::ExecDrag(QDrag* Drag) {
    return Drag->exec(Qt::MoveAction, Qt::MoveAction);
}

QObject* TMSTreeView::DragSourceOf(const QDropEvent* Event) {
    // Where the platform does not tell the source of a drag within the program, it is ours.
    if (QObject* source = Event->source())
        return source;
    return FDragging ? this : nullptr;
}

bool TMSTreeView::AskDragOver(QObject* Source, const QPoint& Pos, TDragState State) {
    if (!OnDragOver)
        return false;
    bool accept = true;
    OnDragOver(this, Source, Pos.x(), Pos.y(), State, accept);
    return accept;
}

void TMSTreeView::DoDragOver(const QPoint& Pos, bool CanDrop) {
    TMSTreeNode* node = GetNodeAt(Pos.x(), Pos.y());
    if (!node || (node == DropTarget() && node != FLastDropTarget))
        return;
    FLastDropTarget = nullptr;
    node->SetDropTarget(CanDrop);
}

void TMSTreeView::dragEnterEvent(QDragEnterEvent* Event) {
    QObject* source = DragSourceOf(Event);
    if (!OnDragOver || !source ||
        !Event->mimeData()->hasFormat(QString::fromLatin1(DragMimeType))) {
        Event->ignore();
        return;
    }
    FDragSource = source;
    FDragPos = Event->position().toPoint();
    AskDragOver(source, FDragPos, dsDragEnter);
    // Taken in any case, so that the moves that decide follow.
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
}

void TMSTreeView::dragMoveEvent(QDragMoveEvent* Event) {
    FDragPos = Event->position().toPoint();
    FDragSource = DragSourceOf(Event);
    const bool accept = AskDragOver(FDragSource, FDragPos, dsDragMove);
    DoDragOver(FDragPos, accept);
    if (accept) {
        Event->setDropAction(Qt::MoveAction);
        Event->accept();
    } else {
        Event->ignore();
    }
    // Near the top or bottom edge the rows scroll by themselves.
    const int margin = RowHeight();
    FAutoScrollStep = FDragPos.y() < margin                           ? -1
                      : FDragPos.y() >= viewport()->height() - margin ? 1
                                                                      : 0;
    if (FAutoScrollStep == 0)
        FAutoScroll->stop();
    else if (!FAutoScroll->isActive())
        FAutoScroll->start();
}

void TMSTreeView::dragLeaveEvent(QDragLeaveEvent*) {
    FAutoScroll->stop();
    AskDragOver(FDragSource, FDragPos, dsDragLeave);
    // Remembered, so that coming back over it highlights it again.
    FLastDropTarget = DropTarget();
    SetDropHilite(nullptr);
    FDragSource = nullptr;
}

void TMSTreeView::dropEvent(QDropEvent* Event) {
    FAutoScroll->stop();
    const QPoint pos = Event->position().toPoint();
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
    FDropDone = true;
    FDropPos = pos;
    QObject* source = DragSourceOf(Event);
    FDragSource = nullptr;
    if (OnDragDrop)
        OnDragDrop(this, source, pos.x(), pos.y());
    FLastDropTarget = nullptr;
}

void TMSTreeView::AutoScrollTick() {
    if (!FDragSource || FAutoScrollStep == 0) {
        FAutoScroll->stop();
        return;
    }
    const int before = TopRow();
    ScrollToRow(before + FAutoScrollStep);
    if (TopRow() == before) {
        FAutoScroll->stop();
        return;
    }
    DoDragOver(FDragPos, AskDragOver(FDragSource, FDragPos, dsDragMove));
}
