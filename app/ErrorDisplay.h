#pragma once

// The general error display. Every entry from the event loop into the program (each handler of
// the main window, of its controls and of the About box) runs through RunHandler: an error that
// the handler does not deal with itself ends the handler there, the user reads its text in a box
// titled "Mosswick" with an error icon and an OK button, and the program goes on. No exception
// ever travels into the event loop.

#include <QMessageBox>
#include <QString>
#include <string>
#include <utility>

// The text as the display shows it: Message, with a full stop added when its last character
// sorts after ".".
QString GeneralErrorText(const std::string& Message);

// Shows the box for Message and waits until the user closes it.
void ShowGeneralError(const std::string& Message);

// Shows the exception being handled (inside a catch block). Never throws.
void ShowCurrentException() noexcept;

// Runs Handler; whatever it throws is shown by the general error display.
template <class THandler> void RunHandler(THandler&& Handler) noexcept {
    try {
        std::forward<THandler>(Handler)();
    } catch (...) {
        ShowCurrentException();
    }
}

// A plain message: a box titled "Mosswick" over Owner (the active window when none is given)
// with the text, shown as plain text, never as markup (it may hold file names or what a file
// held), Icon (none unless given) and an OK button; waits for the user.
void ShowMessage(const std::string& Text, QMessageBox::Icon Icon = QMessageBox::NoIcon,
                 QWidget* Owner = nullptr);
