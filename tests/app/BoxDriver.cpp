// Stands in for the user in the end-to-end start-up tests. Preloaded into the real program
// (LD_PRELOAD), it runs inside its event loop once the application object exists and
// - writes each message box it sees to $MOSSWICK_DRIVER_LOG as
//   "box|<title>|<icon>|<text>|<button texts, comma-separated>" and presses its first button;
// - writes "dialog|<title>" for each folder chooser and chooses $MOSSWICK_DRIVER_FOLDER in it,
//   or cancels it when that is not set;
// - writes "window|<title>" for each main window that is shown;
// - closes every window, as a user would, once the file $MOSSWICK_DRIVER_QUIT exists and no box
//   or chooser waits for an answer.
// The program itself knows nothing of this.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

void Log(const QString& line) {
    QFile log(qEnvironmentVariable("MOSSWICK_DRIVER_LOG"));
    if (log.fileName().isEmpty() || !log.open(QIODevice::Append))
        return;
    log.write(line.toUtf8() + '\n');
}

void Tick() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            if (box->property("driverAnswered").toBool())
                continue;
            box->setProperty("driverAnswered", true);
            QStringList buttons;
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            Log(QString("box|%1|%2|%3|%4")
                    .arg(box->windowTitle())
                    .arg(static_cast<int>(box->icon()))
                    .arg(box->text(), buttons.join(',')));
            QPointer<QAbstractButton> first = box->buttons().value(0);
            // Pressed from the event loop, not from inside this walk over the widgets.
            QTimer::singleShot(0, box, [first] {
                if (first)
                    first->click();
            });
        } else if (auto* chooser = qobject_cast<QFileDialog*>(widget)) {
            if (chooser->property("driverAnswered").toBool())
                continue;
            chooser->setProperty("driverAnswered", true);
            Log("dialog|" + chooser->windowTitle());
            QPointer<QFileDialog> dialog = chooser;
            QTimer::singleShot(0, chooser, [dialog] {
                const QString folder = qEnvironmentVariable("MOSSWICK_DRIVER_FOLDER");
                if (!dialog)
                    return;
                if (folder.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->setDirectory(folder);
                QMetaObject::invokeMethod(dialog, "accept"); // a protected slot
            });
        } else if (qobject_cast<QMainWindow*>(widget) && !widget->property("driverSeen").toBool()) {
            widget->setProperty("driverSeen", true);
            Log("window|" + widget->windowTitle());
        }
    }
    // As a user: a window under a box or a chooser is not closed until that is answered (a
    // slow start could otherwise see its window closed under the chooser and never end).
    const QString quit = qEnvironmentVariable("MOSSWICK_DRIVER_QUIT");
    if (!quit.isEmpty() && QFile::exists(quit) && !QApplication::activeModalWidget())
        QApplication::closeAllWindows();
}

void StartDriver() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &Tick);
    timer->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)
