// Rename, delete, moving links by drag and drop, and the commands on one link's address. The
// work is done in favorites/ (RenameDelete, MoveItem, UrlEditing); these handlers hand it the
// window's tree, Favorites folder and remembered results, and the real boxes, clipboard and
// opener.
#include "app/MainWindow.h"
#include "app/TidyDialogs.h"
#include "app/WaitCursor.h"
#include "favorites/MoveItem.h"
#include "favorites/RenameDelete.h"
#include "favorites/UrlEditing.h"
#include "treeview/PlainText.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <vector>

namespace {

std::string AddressBarText(const QLineEdit* Edit) {
    return Edit->text().toStdString();
}

} // namespace

void TMainWindow::RenameSelected() {
    // Only the caret node is renamed, however many nodes are selected.
    if (TMSTreeNode* node = Tree->Selected())
        node->EditText();
}

void TMainWindow::TreeNodeRenamed(void* /*Sender*/, TMSTreeNode* Node, std::string& S) {
    RenameItem(FStore->Scope(), Node, S, MessageBoxDialogs(this));
}

void TMainWindow::DeleteSelected() {
    DeleteItems(FStore->Scope(), Tree->Items(), SelectedNodes(), MessageBoxDialogs(this));
}

void TMainWindow::TreeDragOver(void* /*Sender*/, QObject* /*Source*/, int /*X*/, int /*Y*/,
                               TDragState /*State*/, bool& Accept) {
    // A link may be dropped anywhere over the tree; a folder nowhere.
    if (!CanDragItem(Tree->Selected()))
        Accept = false;
}

void TMainWindow::TreeDragDrop(void* /*Sender*/, QObject* /*Source*/, int X, int Y) {
    // The dragged node is the one that was pressed to start the drag, the caret; the rest of the
    // multi-selection stays where it is.
    if (TMSTreeNode* target = Tree->GetNodeAt(X, Y))
        DropItem(FStore->Scope(), Tree->Items(), target, Tree->Selected(), MessageBoxDialogs(this));
}

void TMainWindow::TreeMouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                                int X, int Y) {
    // Any button: the context menu of a right click then acts on the node that was pressed.
    Tree->SetSelected(Tree->GetNodeAt(X, Y));
}

void TMainWindow::TreeMouseMove(void* /*Sender*/, TShiftState /*Shift*/, int X, int Y) {
    if (TMSTreeNode* node = Tree->GetNodeAt(X, Y))
        ShowStatusText(0, QString::fromStdString(
                              LinkAddress(FStore->Scope(), node, Tree->Selected() != nullptr)));
}

void TMainWindow::CopyAddress() {
    CopyLinkAddress(FStore->Scope(), Tree->Selected(), SystemDesktop());
}

void TMainWindow::TreeDoubleClicked(void* /*Sender*/) {
    BrowseSelected(FStore->Scope(), Tree->Selected(), AddressBarText(AddressBar),
                   WindowDesktop(this));
}

void TMainWindow::GoToAddress() {
    BrowseAddress(AddressBarText(AddressBar), WindowDesktop(this));
}

void TMainWindow::ExpandNodeBelow() {
    if (TMSTreeNode* node = Tree->Selected()) {
        const TWaitCursor wait(Tree);
        FStore->OpenFolder(node);
        Tree->SetTopItem(node);
    }
}

void TMainWindow::ExpandNodeFull() {
    if (TMSTreeNode* node = Tree->Selected()) {
        // The window redraws on the way, but takes no input until the walk has ended.
        FStore->ExpandFull(
            node, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        Tree->SetTopItem(node);
    }
}
