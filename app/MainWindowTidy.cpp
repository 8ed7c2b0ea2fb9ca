// Rename, delete, moving links by drag and drop, and the commands on one link's address. The
// work is done in favorites/ (RenameDelete, MoveItem, UrlEditing); these handlers hand it the
// window's tree, Favorites folder and remembered results, and the real boxes, clipboard and
// opener.
#include "app/MainWindow.h"
#include "app/TidyDialogs.h"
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

constexpr int ShownLeft = 16;

std::string AddressBarText(const QLineEdit* Edit) {
    return Edit->text().toStdString();
}

} // namespace

void TForm1::Pop1_RenameClick() {
    // Only the caret node is renamed, however many nodes are selected.
    if (TMSTreeNode* node = TreeView1->Selected())
        node->EditText();
}

void TForm1::TreeView1Edited(void* /*Sender*/, TMSTreeNode* Node, std::string& S) {
    RenameItem(FStore->Scope(), Node, S, MessageBoxDialogs(this));
}

void TForm1::Pop1_DeleteClick() {
    std::vector<TMSTreeNode*> selection;
    for (int i = 0; i < TreeView1->SelectionCount(); ++i)
        selection.push_back(TreeView1->Selections(i));
    DeleteItems(FStore->Scope(), TreeView1->Items(), selection, MessageBoxDialogs(this));
}

void TForm1::TreeView1DragOver(void* /*Sender*/, QObject* /*Source*/, int /*X*/, int /*Y*/,
                               TDragState /*State*/, bool& Accept) {
    // A link may be dropped anywhere over the tree; a folder nowhere.
    if (!CanDragItem(TreeView1->Selected()))
        Accept = false;
}

void TForm1::TreeView1DragDrop(void* /*Sender*/, QObject* /*Source*/, int X, int Y) {
    // The dragged node is the one that was pressed to start the drag, the caret; the rest of the
    // multi-selection stays where it is.
    if (TMSTreeNode* target = TreeView1->GetNodeAt(X, Y))
        DropItem(FStore->Scope(), TreeView1->Items(), target, TreeView1->Selected(),
                 MessageBoxDialogs(this));
}

void TForm1::TreeView1MouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                                int X, int Y) {
    // Any button: the context menu of a right click then acts on the node that was pressed.
    TreeView1->SetSelected(TreeView1->GetNodeAt(X, Y));
}

void TForm1::TreeView1MouseMove(void* /*Sender*/, TShiftState /*Shift*/, int X, int Y) {
    if (TMSTreeNode* node = TreeView1->GetNodeAt(X, Y))
        SetPlainText(StatusPanels[0],
                     QString::fromStdString(
                         LinkAddress(FStore->Scope(), node, TreeView1->Selected() != nullptr)));
}

void TForm1::Pop1_EditurlClick() {
    // Whatever the address bar holds, also an address the user typed there.
    Edit_add_url->setText(Edit_url->text());
    Panel_url_edit->move(ShownLeft, Panel_url_edit->y());
    Panel_url_edit->raise();
    // Typing goes to the field, replacing the address, never to the tree's type-ahead search
    // (which would move the selection and so close the panel).
    Edit_add_url->setFocusPolicy(Qt::StrongFocus);
    Edit_add_url->setFocus(Qt::OtherFocusReason);
    Edit_add_url->selectAll();
}

void TForm1::Button_edit_okClick() {
    // A failed write raises and ends the handler here: the panel stays open with the typed text
    // and the address bar keeps the old one.
    SaveEditedUrl(FStore->Scope(), TreeView1->Selected(), AddressBarText(Edit_add_url));
    Edit_url->setText(Edit_add_url->text());
    Button_edit_cancelClick();
}

void TForm1::Button_edit_cancelClick() {
    Panel_url_edit->move(ParkedLeft(), Panel_url_edit->y());
    Edit_add_url->clear();
    ParkFocus(Panel_url_edit);
}

void TForm1::Label_url_edit_captMouseDown(void* /*Sender*/, TMouseButton Button,
                                          TShiftState /*Shift*/, int /*X*/, int Y) {
    if (Button == mbLeft && Y <= Label_url_edit_capt->height())
        BeginPanelDrag(Panel_url_edit);
}

void TForm1::Pop1_CopyClick() {
    CopyLinkAddress(FStore->Scope(), TreeView1->Selected(), SystemDesktop());
}

void TForm1::TreeView1DblClick(void* /*Sender*/) {
    BrowseSelected(FStore->Scope(), TreeView1->Selected(), AddressBarText(Edit_url),
                   WindowDesktop(this));
}

void TForm1::Button4Click() {
    BrowseAddress(AddressBarText(Edit_url), WindowDesktop(this));
}

void TForm1::Pop1_ExpandnodeClick() {
    if (TMSTreeNode* node = TreeView1->Selected()) {
        node->Expand(false);
        TreeView1->SetTopItem(node);
    }
}

void TForm1::Pop1_ExpandfullClick() {
    if (TMSTreeNode* node = TreeView1->Selected()) {
        // The window redraws on the way, but takes no input until the walk has ended.
        FStore->ExpandFull(
            node, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
            [this] { return ListingState(); });
        TreeView1->SetTopItem(node);
    }
}
