#include "app/TidyDialogs.h"

#include "app/StartUp.h"

#include <QMessageBox>
#include <QPushButton>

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

TDesktop WindowDesktop(QWidget* Owner) {
    TDesktop desktop = SystemDesktop();
    desktop.CannotOpen = [Owner](const std::string& Address) {
        QMessageBox box(QMessageBox::Warning, ApplicationTitle,
                        QString(MsgCannotOpen) + "\n" + QString::fromStdString(Address),
                        QMessageBox::Ok, Owner);
        box.exec();
    };
    return desktop;
}
