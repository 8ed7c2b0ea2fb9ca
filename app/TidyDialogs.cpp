/*
 * Supplies the favorites commands with modal boxes as callbacks, so that they can speak to the
 * user without knowing about widgets. The callbacks keep only the Owner pointer, so Owner must
 * outlive their use. Each call builds its box on the stack and blocks in exec() until it is
 * answered.
 */
#include "app/TidyDialogs.h"

#include "app/StartUp.h"
#include "treeview/PlainText.h"

#include <QMessageBox>
#include <QPushButton>

TTidyDialogs MessageBoxDialogs(QWidget* Owner) {
    TTidyDialogs dialogs;
    dialogs.ShowError = [Owner](const std::string& Text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString(),
                        QMessageBox::NoButton, Owner);
        SetPlainText(box, QString::fromStdString(Text));
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.exec();
    };
    dialogs.Confirm = [Owner](const std::string& Text) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), QString(),
                        QMessageBox::NoButton, Owner);
        SetPlainText(box, QString::fromStdString(Text));
        QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        // Escape or closing the box counts as Cancel, so Confirm returns true only when Yes was
        // pressed.
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == yes;
    };
    return dialogs;
}

TDesktop WindowDesktop(QWidget* Owner) {
    // Only CannotOpen is replaced; the rest stays as SystemDesktop set it.
    TDesktop desktop = SystemDesktop();
    desktop.CannotOpen = [Owner](const std::string& Address) {
        QMessageBox box(QMessageBox::Warning, ApplicationTitle, QString(), QMessageBox::Ok, Owner);
        SetPlainText(box, QString(MsgCannotOpen) + "\n" + QString::fromStdString(Address));
        box.exec();
    };
    return desktop;
}
