#include "app/Mosswick1.h"

#include "favorites/FavoritesLocation.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

std::string FavoritesPath;

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle("Bookmarks");
    resize(462, 445);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous() || FShown)
        return;
    FShown = true;
    FormShow();
}

void TForm1::FormShow() {
    FavoritesPath = ReadShellFolder("Favorites");
    if (FavoritesPath.empty()) {
        QMessageBox box(QMessageBox::Critical, "Error", "Could not find 'Favorites' path...",
                        QMessageBox::NoButton, this);
        box.addButton("&Abort", QMessageBox::RejectRole);
        box.exec();
        // Leave the event loop without closing the window: closing would run the close
        // sequence, and nothing may be written when the program never knew its folder.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return;
    }
}
