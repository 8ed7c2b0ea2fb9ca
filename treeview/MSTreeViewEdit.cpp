// The in-place label editor.
#include "treeview/MSTreeViewPrivate.h"

#include <QLineEdit>

using namespace mstreeview;

// ---------------------------------------------------------------------------------------------
// In-place label editing

bool TMSTreeView::EditLabel(TMSTreeNode* Node) {
    // No editor opens during a drag, and a null node is refused before anything is touched.
    if (!Node || FDragging)
        return false;
    // There is one FEditor and one FEditNode, so an open editor is closed with its text kept
    // before both fields are reused.
    if (FEditor)
        EndEdit(true);
    TNodeGuard guard(*this, Node);
    // The guard is read again after CanEdit because code run there may delete the node; the guard
    // is then null while Node still holds the old address.
    if (!guard.Node || !CanEdit(Node) || !guard.Node)
        return false;
    // A node under a collapsed ancestor has no row, and PlaceEditor gives up without one.
    if (HiddenUnder(Node))
        RevealNode(Node);
    if (!guard.Node)
        return false;
    MakeVisible(Node);
    FEditor = new QLineEdit(viewport());
    FEditor->setObjectName(QStringLiteral("TreeLabelEditor"));
    FEditor->setText(QString::fromStdString(Node->Text()));
    FEditor->installEventFilter(this);
    // textEdited fires for typing but not for setText, so the first placement needs its own call
    // below.
    connect(FEditor, &QLineEdit::textEdited, this, [this] { PlaceEditor(); });
    FEditNode = Node;
    PlaceEditor();
    FEditor->show();
    FEditor->selectAll();
    FEditor->setFocus(Qt::OtherFocusReason);
    viewport()->update();
    return true;
}

void TMSTreeView::PlaceEditor() {
    if (!FEditor || !FEditNode)
        return;
    const int row = RowOf(FEditNode);
    if (row < 0)
        return;
    const TRowGeometry g = Geometry(FEditNode, row);
    const int height = std::max(g.Row.height(), FEditor->sizeHint().height());
    // The editor grows with its text: text 100 pixels wide wants 124, a label of 60 asks for 68,
    // and with 90 pixels of room the result is 90.
    const int wanted = FEditor->fontMetrics().horizontalAdvance(FEditor->text()) + 24;
    const int room = std::max(40, viewport()->width() - g.Label.left());
    const int width = std::min(std::max({wanted, g.Label.width() + 8, 40}), room);
    // An editor taller than the row is centred over it: row 18 and editor 22 give an offset of -2.
    FEditor->setGeometry(g.Label.left() - 2, g.Row.top() + (g.Row.height() - height) / 2, width,
                         height);
}

void TMSTreeView::EndEdit(bool Commit) {
    if (!FEditor || FEnding)
        return;
    // While this is set, focusInEvent does not report OnEnter, so handing focus back to the tree
    // below does not look like entering the control.
    FEnding = true;
    TMSTreeNode* node = FEditNode;
    const std::string text = FEditor->text().toStdString();
    QLineEdit* editor = FEditor;
    // Cleared before the editor is hidden, so the focus loss that hiding causes finds no editor in
    // eventFilter and cannot end the edit twice.
    FEditor = nullptr;
    FEditNode = nullptr;
    // Read before hide(), which takes the focus away.
    const bool hadFocus = editor->hasFocus();
    editor->removeEventFilter(this);
    editor->hide();
    // This can run inside the editor's own key or focus event, so deletion waits for the event
    // loop.
    editor->deleteLater();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    FEnding = false;
    viewport()->update();
    // Comes last, with the fields already reset, so code run from here can open a new editor. A
    // null text means the edit was cancelled.
    if (node)
        Edit(node, Commit ? &text : nullptr);
}

bool TMSTreeView::EditorKey(QKeyEvent* Event) {
    // The editor's keys pass the control's key events first; a handler may consume them.
    const Qt::KeyboardModifiers modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    int key = Event->key();
    if (OnKeyDown) {
        OnKeyDown(this, key, ShiftOf(modifiers));
        // A handler consumes the key by setting it to 0; otherwise the value it leaves decides the
        // tests for Enter and Escape below.
        if (key == 0)
            return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EndEdit(true);
        return true;
    }
    if (key == Qt::Key_Escape) {
        EndEdit(false);
        return true;
    }
    const QString text = Event->text();
    if (OnKeyPress && !text.isEmpty() && text.at(0).isPrint()) {
        char32_t ch = text.toUcs4().value(0);
        OnKeyPress(this, ch);
        if (ch == 0)
            return true;
    }
    // False lets the line edit handle the key itself.
    return false;
}

bool TMSTreeView::eventFilter(QObject* Watched, QEvent* Event) {
    if (FEditor && Watched == FEditor) {
        switch (Event->type()) {
        case QEvent::ShortcutOverride: {
            // Enter and Escape belong to the editor, not to a window's shortcuts.
            auto* key = static_cast<QKeyEvent*>(Event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                key->key() == Qt::Key_Escape) {
                // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which
                // then reaches EditorKey.
                Event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress:
            return EditorKey(static_cast<QKeyEvent*>(Event));
        case QEvent::KeyRelease:
            if (OnKeyUp) {
                auto* keyEvent = static_cast<QKeyEvent*>(Event);
                int key = keyEvent->key();
                OnKeyUp(this, key, ShiftOf(keyEvent->modifiers() & ~Qt::KeypadModifier));
                if (key == 0)
                    return true;
            }
            break;
        case QEvent::FocusOut:
            // Leaving the editor keeps the text, as a native tree does; its own menu does not.
            if (static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason)
                EndEdit(true);
            break;
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(Watched, Event);
}
