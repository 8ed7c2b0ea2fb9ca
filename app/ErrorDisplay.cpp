#include "app/ErrorDisplay.h"

#include "app/StartUp.h"
#include "platform/Errors.h"
#include "treeview/PlainText.h"

#include <QMessageBox>
#include <cstdio>

QString GeneralErrorText(const std::string& Message) {
    QString text = QString::fromStdString(Message);
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        text += '.';
    return text;
}

void ShowGeneralError(const std::string& Message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, QString(), QMessageBox::Ok);
    SetPlainText(box, GeneralErrorText(Message)); // errors name files and addresses
    box.exec();
}

void ShowCurrentException() noexcept {
    try {
        ShowGeneralError(CurrentExceptionText());
    } catch (...) {
        // Not even the box could be shown (out of memory): the event loop must still not see it.
        std::fputs("Mosswick: an error could not be shown\n", stderr);
    }
}

void ShowMessage(const std::string& Text, QMessageBox::Icon Icon, QWidget* Owner) {
    QMessageBox box(Icon, ApplicationTitle, QString(), QMessageBox::Ok, Owner);
    SetPlainText(box, QString::fromStdString(Text));
    box.exec();
}
