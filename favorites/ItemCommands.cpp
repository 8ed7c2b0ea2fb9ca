#include "favorites/ItemCommands.h"

#include "favorites/NodePaths.h"
#include "treeview/LinkImage.h"

#include <QMessageBox>
#include <QPushButton>
#include <sys/stat.h>

TTidyDialogs MessageBoxDialogs(QWidget* Owner) {
    TTidyDialogs dialogs;
    dialogs.ShowError = [Owner](const std::string& Text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                        QString::fromStdString(Text), QMessageBox::NoButton, Owner);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.exec();
    };
    dialogs.Confirm = [Owner](const std::string& Text) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                        QString::fromStdString(Text), QMessageBox::NoButton, Owner);
        QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == yes;
    };
    return dialogs;
}

bool IsFolderNode(const TMSTreeNode* Node) {
    return Node && Node->ImageIndex() == imgFolderClosed;
}

std::string ItemFullPath(const TFavoritesScope& Scope, const TMSTreeNode* Node,
                         const std::string& Name) {
    return Scope.FavoritesPath + NodePath(Node, Name, Scope.RootNode);
}

bool IsPlainName(std::string_view Name) {
    return !Name.empty() && Name != "." && Name != ".." &&
           Name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool ItemPathIsExact(const TFavoritesScope& Scope, const TMSTreeNode* Node) {
    // The same walk as the item path's: up to the first ancestor that carries the root's text.
    if (!Node || !Scope.RootNode || Node == Scope.RootNode)
        return false;
    if (!IsPlainName(Node->Text()))
        return false;
    for (const TMSTreeNode* parent = Node->Parent(); parent; parent = parent->Parent()) {
        if (parent->Text() == Scope.RootNode->Text())
            return true;
        if (!IsPlainName(parent->Text()))
            return false;
    }
    return true;
}

bool AnyItemAt(const std::string& Path) {
    struct stat info {};
    return !Path.empty() && ::lstat(Path.c_str(), &info) == 0;
}
