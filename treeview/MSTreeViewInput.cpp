// Focus, pointer, popup menu and keys, turned into the control's notifications as a native
// tree turns them.
#include "treeview/MSTreeViewPrivate.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

using namespace mstreeview;

// ---------------------------------------------------------------------------------------------
// Focus

void TMSTreeView::focusInEvent(QFocusEvent* Event) {
    QAbstractScrollArea::focusInEvent(Event);
    const Qt::FocusReason reason = Event->reason();
    // Focus coming back from a popup or with the window's activation is not an entry into the
    // control, nor is focus returned by EndEdit, which sets FEnding around its setFocus call.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !FEnding) {
        if (OnEnter)
            OnEnter(this);
        ClearClickFlags();
    }
    viewport()->update();
}

void TMSTreeView::focusOutEvent(QFocusEvent* Event) {
    QAbstractScrollArea::focusOutEvent(Event);
    const Qt::FocusReason reason = Event->reason();
    // The label editor counts as part of the control, so moving into it is not an exit. Qt has
    // already switched focusWidget() when this event arrives, and EditLabel sets FEditor before it
    // moves the focus.
    const bool toEditor = FEditor && QApplication::focusWidget() == FEditor;
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !toEditor &&
        OnExit)
        OnExit(this);
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Pointer

void TMSTreeView::mousePressEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
    // A new press cancels the label edit that an earlier click scheduled in FinishLeftPress.
    FEditTimer->stop();
    FEditTimerNode = nullptr;
    auto press = std::make_unique<TPendingPress>();
    press->Button = Event->button();
    press->Pos = pos;
    press->Shift = shift;
    press->Node = GetNodeAt(pos.x(), pos.y());
    TMSTreeNode* node = press->Node;

    if (Event->button() == Qt::LeftButton) {
        FSelection.DragStarted = false;
        FDragNode = nullptr;
        // The states are compared whole, so Shift or Ctrl must be held alone with the left button;
        // Ctrl+Shift sets neither flag.
        FSelection.ClickRange = shift == (ssShift | ssLeft);
        FSelection.ClickToggle = shift == (ssCtrl | ssLeft);
        FSelection.KeyRange = false;
        if (node) {
            const TRowGeometry g = Geometry(node, RowOf(node));
            if (FShowButtons && node->HasChildren() && g.Button.contains(pos)) {
                // The expand button acts on the press itself.
                FPress = std::move(press);
                UserExpand(node, !node->Expanded());
                if (OnMouseDown)
                    OnMouseDown(this, mbLeft, shift, pos.x(), pos.y());
                return;
            }
            // A press on a row waits: its release selects, moving the pointer starts a drag.
            press->Tracking = true;
            // Taken at the press, because only a row that was the caret before the click may open
            // its editor. OnMouseDown is not raised yet; FinishLeftPress raises it with the stored
            // position and shift state.
            press->WasCaret = node == FCaret;
            press->OnLabel = g.Label.contains(pos);
            FPress = std::move(press);
            return;
        }
        // A press on empty space has nothing to select or drag, so it is reported at once and its
        // release raises OnMouseUp and OnClick.
        FPress = std::move(press);
        if (OnMouseDown)
            OnMouseDown(this, mbLeft, shift, pos.x(), pos.y());
        return;
    }
    if (Event->button() == Qt::RightButton) {
        // Tracked until the release, which reports the right click.
        FRightClickNode = nullptr;
        FRightClickMark = false;
        press->Tracking = true;
        FPress = std::move(press);
        return;
    }
    TMouseButton button;
    // Buttons other than left, right and middle are not reported and leave a pending press as it
    // was.
    if (!MouseButtonOf(Event->button(), button))
        return;
    FPress = std::move(press);
    if (OnMouseDown)
        OnMouseDown(this, button, shift, pos.x(), pos.y());
}

void TMSTreeView::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(this, ShiftOf(Event->modifiers(), Event->buttons()), pos.x(), pos.y());
    // Only a tracked left press on a node can become a drag. The distance is the sum of both axes:
    // with a threshold of 10, moving 6 across and 5 down is 11 and starts one.
    if (FPress && FPress->Tracking && FPress->Button == Qt::LeftButton && FPress->Node &&
        (Event->buttons() & Qt::LeftButton) && FDragMode == dmAutomatic && !FDragging &&
        (pos - FPress->Pos).manhattanLength() >= QApplication::startDragDistance()) {
        // The pointer left the press's spot with the button held: a drag begins.
        FSelection.DragStarted = true;
        FDragNode = FPress->Node;
        BeginNativeDrag();
    }
}

void TMSTreeView::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    // On a release Qt no longer lists the released button in buttons(), so a plain left release
    // arrives without ssLeft.
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
    TMouseButton button;
    if (!MouseButtonOf(Event->button(), button))
        return;
    // A release without a matching press, for instance one begun in another widget, is reported
    // but never counts as a click.
    if (!FPress || FPress->Button != Event->button()) {
        if (OnMouseUp)
            OnMouseUp(this, button, shift, pos.x(), pos.y());
        return;
    }
    // The deferred half of a left press on a row: selection, OnMouseDown, OnMouseUp and OnClick
    // all happen in there.
    if (button == mbLeft && FPress->Tracking) {
        FinishLeftPress(pos, shift);
        return;
    }
    if (button == mbRight) {
        FinishRightPress(pos, shift);
        return;
    }
    // Read before the reset destroys the press. The second release of a double click raises
    // OnMouseUp but not OnClick, since OnDblClick has already reported it.
    const bool doubleClick = FPress->Double;
    FPress.reset();
    if (OnMouseUp)
        OnMouseUp(this, button, shift, pos.x(), pos.y());
    if (button == mbLeft && !doubleClick && OnClick)
        OnClick(this);
}

void TMSTreeView::mouseDoubleClickEvent(QMouseEvent* Event) {
    // Qt sends a double click event in place of the second press, so for other buttons it is
    // handled as a normal press.
    if (Event->button() != Qt::LeftButton) {
        mousePressEvent(Event);
        return;
    }
    // The first click of the pair may have scheduled a label edit on the caret; stopping the timer
    // keeps the editor from opening.
    FEditTimer->stop();
    FEditTimerNode = nullptr;
    const QPoint pos = Event->position().toPoint();
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons()) | ssDouble;
    // A double click opens or closes a folder, as a native tree does, then the program hears it.
    if (TMSTreeNode* node = GetNodeAt(pos.x(), pos.y()))
        UserExpand(node, !node->Expanded());
    if (OnDblClick)
        OnDblClick(this);
    if (OnMouseDown)
        OnMouseDown(this, mbLeft, shift, pos.x(), pos.y());
    // Tracking stays false and Node null, so holding the button and moving starts no drag, and the
    // release goes through the general path.
    FPress = std::make_unique<TPendingPress>();
    FPress->Button = Qt::LeftButton;
    FPress->Pos = pos;
    FPress->Shift = shift;
    FPress->Double = true;
}

void TMSTreeView::FinishLeftPress(const QPoint& ReleasePos, TShiftState ReleaseShift) {
    // Copied and reset before any handler runs, so a handler that processes further events does
    // not meet this press again. The guard takes over the node, which a handler may delete.
    const TPendingPress press = *FPress;
    FPress.reset();
    TNodeGuard node(*this, press.Node);
    bool startEdit = false;
    if (node.Node) {
        // A plain click on the caret's text opens the editor after a pause, unless it
        // turns out to be the first half of a double click.
        startEdit = press.WasCaret && node.Node == FCaret && press.OnLabel && !FReadOnly &&
                    press.Shift == ssLeft;
        MoveCaret(node.Node);
    }
    // The held press is reported now, after the caret has moved, so a handler of OnMouseDown
    // already sees the new selection.
    if (OnMouseDown)
        OnMouseDown(this, mbLeft, press.Shift, press.Pos.x(), press.Pos.y());
    if (FDragMode == dmAutomatic)
        setFocus(Qt::MouseFocusReason);
    if (OnMouseUp)
        OnMouseUp(this, mbLeft, ReleaseShift, ReleasePos.x(), ReleasePos.y());
    if (OnClick)
        OnClick(this);
    FDragNode = nullptr;
    // Checked again because the handlers may have deleted the node, which clears the guard, or
    // moved the caret elsewhere.
    if (startEdit && node.Node && node.Node == FCaret) {
        FEditTimerNode = node.Node;
        // Waiting a full double click interval leaves time for a second press, which stops the
        // timer.
        FEditTimer->start(QApplication::doubleClickInterval());
    }
}

void TMSTreeView::FinishRightPress(const QPoint& ReleasePos, TShiftState ReleaseShift) {
    const TPendingPress press = *FPress;
    FPress.reset();
    if (!FRightClickSelect) {
        // The click is reported at the release; the press's own event follows it.
        FRightClickMark = true;
        if (OnMouseDown)
            OnMouseDown(this, mbRight, press.Shift, press.Pos.x(), press.Pos.y());
        // The release is reported only if the mark survived OnMouseDown; a new right press handled
        // during that call clears it, for example.
        if (FRightClickMark && OnMouseUp)
            OnMouseUp(this, mbRight, ReleaseShift, ReleasePos.x(), ReleasePos.y());
    } else {
        // The clicked node answers Selected while the click is handled; caret and list stay.
        FRightClickNode = GetNodeAt(ReleasePos.x(), ReleasePos.y());
        if (OnMouseDown)
            OnMouseDown(this, mbRight, ReleaseShift, ReleasePos.x(), ReleasePos.y());
        if (OnMouseUp)
            OnMouseUp(this, mbRight, ReleaseShift, ReleasePos.x(), ReleasePos.y());
    }
    // Sent before the node and the mark are cleared, so code that runs during the event still sees
    // the clicked node.
    SendContextMenu(QContextMenuEvent::Mouse, ReleasePos);
    FRightClickNode = nullptr;
    FRightClickMark = false;
}

void TMSTreeView::SendContextMenu(QContextMenuEvent::Reason Reason, const QPoint& Pos) {
    QContextMenuEvent event(Reason, Pos, viewport()->mapToGlobal(Pos),
                            QGuiApplication::keyboardModifiers());
    // sendEvent returns only after delivery, so the flag covers exactly this one event and tells
    // contextMenuEvent to let it through.
    FMenuFromRelease = true;
    QCoreApplication::sendEvent(viewport(), &event);
    FMenuFromRelease = false;
}

void TMSTreeView::contextMenuEvent(QContextMenuEvent* Event) {
    // The menu of a right click opens at the release (above), after the pointer events.
    if (Event->reason() == QContextMenuEvent::Mouse && !FMenuFromRelease) {
        // Accepted without a menu, so the event does not travel on to the parent widget and the
        // click gives one menu, not two.
        Event->accept();
        return;
    }
    if (!FPopupMenu) {
        // Without a menu of its own the control leaves the request to its parent.
        Event->ignore();
        return;
    }
    QPoint pos = Event->pos();
    if (Event->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: beside the caret's row when it is in view.
        pos = QPoint(0, 0);
        const int row = RowOf(FCaret);
        // With FTopRow 10 and 20 rows to a page, rows 10 to 29 count as in view. Otherwise the
        // menu opens at the viewport's top left corner.
        if (row >= FTopRow && row < FTopRow + PageRows())
            pos = Geometry(FCaret, row).Label.bottomLeft();
    }
    FPopupMenu->popup(viewport()->mapToGlobal(pos));
    Event->accept();
}

// ---------------------------------------------------------------------------------------------
// Keys

void TMSTreeView::keyPressEvent(QKeyEvent* Event) {
    const Qt::KeyboardModifiers modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    const TShiftState shift = ShiftOf(modifiers);
    // True for Shift alone. It stays set while NativeKey runs, so a caret move made there can
    // extend the range.
    FSelection.KeyRange = shift == ssShift;
    ClearClickFlags();
    // A key pressed after a click on the caret's label also cancels the edit that click scheduled.
    FEditTimer->stop();
    FEditTimerNode = nullptr;
    int key = Event->key();
    if (OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (key == 0) {
            Event->accept();
            return;
        }
    }
    if (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        // The position is a placeholder: for a keyboard reason contextMenuEvent works out its own.
        SendContextMenu(QContextMenuEvent::Keyboard, QPoint(0, 0));
        Event->accept();
        return;
    }
    // Runs before the text is looked at, so plus, minus, asterisk and Backspace act on the outline
    // and never join the type-ahead search.
    if (NativeKey(key, modifiers)) {
        Event->accept();
        return;
    }
    const QString text = Event->text();
    // Text typed with Ctrl or Alt is not a search; such keys end at ignore() and pass to the
    // parent.
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        char32_t ch = text.toUcs4().value(0);
        if (OnKeyPress)
            OnKeyPress(this, ch);
        // Shift gives a capital letter here, not a range: a search that found one row must not
        // select every row on the way to it.
        FSelection.KeyRange = false;
        // A handler that sets the character to 0 suppresses the search, but the key still counts
        // as handled.
        if (ch != 0)
            TypeAhead(text);
        Event->accept();
        return;
    }
    Event->ignore();
}

void TMSTreeView::keyReleaseEvent(QKeyEvent* Event) {
    int key = Event->key();
    if (OnKeyUp) {
        OnKeyUp(this, key, ShiftOf(Event->modifiers() & ~Qt::KeypadModifier));
        if (key == 0) {
            Event->accept();
            return;
        }
    }
    Event->ignore();
}

bool TMSTreeView::NativeKey(int Key, Qt::KeyboardModifiers Modifiers) {
    const bool ctrl = Modifiers & Qt::ControlModifier;
    return MovingKey(Key, ctrl) || OutlineKey(Key, ctrl);
}

bool TMSTreeView::MovingKey(int Key, bool Ctrl) {
    const int count = static_cast<int>(Rows().size());
    const int page = PageRows();
    const int caretRow = RowOf(FCaret);
    const auto selectRow = [&](int Row) {
        // Rows outside the list are clamped, so Up on the first row asks for -1 and gets 0. An
        // empty tree does nothing.
        if (count > 0)
            MoveCaret(Rows()[static_cast<std::size_t>(std::clamp(Row, 0, count - 1))]);
    };
    // With Ctrl each key scrolls the rows instead, and the caret stays.
    switch (Key) {
    case Qt::Key_Up:
        // Without a caret, Up and Down both begin at the first row.
        Ctrl ? ScrollToRow(FTopRow - 1) : selectRow(caretRow < 0 ? 0 : caretRow - 1);
        return true;
    case Qt::Key_Down:
        Ctrl ? ScrollToRow(FTopRow + 1) : selectRow(caretRow < 0 ? 0 : caretRow + 1);
        return true;
    case Qt::Key_Home:
        Ctrl ? ScrollToRow(0) : selectRow(0);
        return true;
    case Qt::Key_End:
        Ctrl ? ScrollToRow(count) : selectRow(count - 1);
        return true;
    case Qt::Key_PageUp:
        // The caret first goes to the top row in view, then moves by a page less one row. With a
        // page of 10 and FTopRow 20, a caret on 25 goes to 20, and the next press aims at 11.
        if (Ctrl)
            ScrollToRow(FTopRow - page);
        else if (caretRow > FTopRow)
            selectRow(FTopRow);
        else
            selectRow(caretRow - (page - 1));
        return true;
    case Qt::Key_PageDown: {
        // The mirror of Page Up: with FTopRow 20 and a page of 10, a caret on 25 goes to 29, and
        // the next press aims at 38. The min handles a list that ends above the bottom of the
        // view.
        const int bottom = FTopRow + page - 1;
        if (Ctrl)
            ScrollToRow(FTopRow + page);
        else if (caretRow >= 0 && caretRow < bottom)
            selectRow(std::min(bottom, count - 1));
        else
            selectRow(caretRow + (page - 1));
        return true;
    }
    default:
        return false;
    }
}

bool TMSTreeView::OutlineKey(int Key, bool Ctrl) {
    switch (Key) {
    case Qt::Key_Left:
        if (Ctrl) {
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        } else if (FCaret) {
            // An open folder closes first; the next press moves to the parent. At a closed root
            // nothing moves, yet the key is still consumed.
            if (FCaret->Expanded() && FCaret->HasChildren())
                UserExpand(FCaret, false);
            else if (FCaret->Parent())
                MoveCaret(FCaret->Parent());
        }
        return true;
    case Qt::Key_Right:
        if (Ctrl) {
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else if (FCaret && FCaret->HasChildren()) {
            if (!FCaret->Expanded())
                UserExpand(FCaret, true);
            else if (FCaret->GetFirstChild())
                MoveCaret(FCaret->GetFirstChild());
        }
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (FCaret)
            UserExpand(FCaret, Key == Qt::Key_Plus);
        return true;
    case Qt::Key_Asterisk:
        if (FCaret)
            UserExpandAll(FCaret);
        return true;
    case Qt::Key_Backspace:
        if (FCaret && FCaret->Parent())
            MoveCaret(FCaret->Parent());
        return true;
    case Qt::Key_F2:
        // On a read-only tree F2 does nothing but still counts as handled.
        if (FCaret && !FReadOnly)
            EditLabel(FCaret);
        return true;
    default:
        return false;
    }
}

void TMSTreeView::TypeAhead(const QString& Text) {
    // Typing jumps to the next row whose text begins with what was typed in the last second.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - FSearchTime > 1000)
        FSearch.clear();
    // Renewed with each key, so the second is measured from the latest key and a long word can be
    // typed slowly.
    FSearchTime = now;
    FSearch += Text;
    const auto& rows = Rows();
    const int count = static_cast<int>(rows.size());
    if (count == 0)
        return;
    const int caretRow = RowOf(FCaret);
    // A first letter looks past the caret; further letters refine from the caret on.
    const int start = FSearch.size() == 1 ? caretRow + 1 : std::max(caretRow, 0);
    for (int i = 0; i < count; ++i) {
        TMSTreeNode* node = rows[static_cast<std::size_t>((start + i) % count)];
        if (QString::fromStdString(node->Text()).startsWith(FSearch, Qt::CaseInsensitive)) {
            MoveCaret(node);
            return;
        }
    }
}
