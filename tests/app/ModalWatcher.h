#pragma once

// Plays the user for the modal boxes and dialogs that a handler opens while the test waits in
// it: each message box is written down as "title|icon|text|buttons" (the buttons in alphabetical
// order: the desktop's style decides their order on screen) and answered with its first button,
// or with the one named Press when it has one; any other modal dialog goes to OnDialog (closed
// when there is none). Shown keeps each box's text as the box draws it: a text the box takes for
// markup is rendered, so a tag in it does not come back as written.
#include "tests/support/ShownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace mosswick::test {

class TModalWatcher {
public:
    TModalWatcher() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer.start(5);
    }

    std::vector<std::string> Seen;
    std::vector<std::string> Shown;
    QString Press;
    std::function<void(QWidget*)> OnDialog;

private:
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("watcherAnswered").toBool())
            return;
        modal->setProperty("watcherAnswered", true);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QStringList buttons;
            QPointer<QAbstractButton> choice = box->buttons().value(0);
            for (QAbstractButton* button : box->buttons()) {
                buttons << button->text();
                if (button->text() == Press)
                    choice = button;
            }
            buttons.sort();
            Seen.push_back(QString("%1|%2|%3|%4")
                               .arg(box->windowTitle())
                               .arg(static_cast<int>(box->icon()))
                               .arg(box->text(), buttons.join(','))
                               .toStdString());
            Shown.push_back(AsDrawn(box->text(), box->textFormat()));
            QTimer::singleShot(0, box, [choice] {
                if (choice)
                    choice->click();
            });
            return;
        }
        QPointer<QWidget> dialog = modal;
        QTimer::singleShot(0, modal, [this, dialog] {
            if (!dialog)
                return;
            if (OnDialog)
                OnDialog(dialog);
            else
                dialog->close();
        });
    }

    QTimer FTimer;
};

} // namespace mosswick::test
