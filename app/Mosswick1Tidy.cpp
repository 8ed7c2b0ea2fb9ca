// Rename, delete, moving items by drag and drop, and the commands on one link's address.
// Until rename, delete, moving and writing an address are built, those handlers do nothing;
// the address editor opens and closes, and the browse, copy and expand commands work.
#include "app/Mosswick1.h"
#include "platform/DiskPath.h"
#include "platform/Opener.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int ShownLeft = 16;

} // namespace

void TForm1::Pop1_RenameClick() {}

void TForm1::TreeView1Edited(void* /*Sender*/, TMSTreeNode* /*Node*/, std::string& /*S*/) {}

void TForm1::Pop1_DeleteClick() {}

void TForm1::TreeView1DragOver(void* /*Sender*/, QObject* /*Source*/, int /*X*/, int /*Y*/,
                               TDragState /*State*/, bool& Accept) {
    Accept = false;
}

void TForm1::TreeView1DragDrop(void* /*Sender*/, QObject* /*Source*/, int /*X*/, int /*Y*/) {}

void TForm1::TreeView1MouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                                int /*X*/, int /*Y*/) {}

void TForm1::TreeView1MouseMove(void* /*Sender*/, TShiftState /*Shift*/, int /*X*/, int /*Y*/) {}

void TForm1::Pop1_EditurlClick() {
    Edit_add_url->setText(Edit_url->text());
    Panel_url_edit->move(ShownLeft, Panel_url_edit->y());
    Panel_url_edit->raise();
}

void TForm1::Button_edit_okClick() {
    Button_edit_cancelClick();
}

void TForm1::Button_edit_cancelClick() {
    Panel_url_edit->move(ParkedLeft(), Panel_url_edit->y());
    Edit_add_url->clear();
}

void TForm1::Label_url_edit_captMouseDown(void* /*Sender*/, TMouseButton Button,
                                          TShiftState /*Shift*/, int /*X*/, int Y) {
    if (Button == mbLeft && Y <= Label_url_edit_capt->height())
        BeginPanelDrag(Panel_url_edit);
}

void TForm1::Pop1_CopyClick() {
    QApplication::clipboard()->setText(QString::fromStdString(ReadURL(TreeView1->Selected())));
}

void TForm1::TreeView1DblClick(void* /*Sender*/) {
    TMSTreeNode* node = TreeView1->Selected();
    if (!node)
        return;
    if (!FileExists(DiskPath(FavoritesPath + NodePath(node, node->Text()))))
        return; // a folder, or a link whose file is gone
    if (!Edit_url->text().isEmpty())
        OpenAddress(Edit_url->text().toStdString());
}

void TForm1::Button4Click() {
    if (!Edit_url->text().isEmpty())
        OpenAddress(Edit_url->text().toStdString());
}

void TForm1::Pop1_ExpandnodeClick() {
    if (TMSTreeNode* node = TreeView1->Selected()) {
        node->Expand(false);
        TreeView1->SetTopItem(node);
    }
}

void TForm1::Pop1_ExpandfullClick() {
    if (TMSTreeNode* node = TreeView1->Selected()) {
        node->Expand(true);
        TreeView1->SetTopItem(node);
    }
}
