#include "app/StartUp.h"

#include "app/MainWindow.h"
#include "checker/LinkProbe.h"
#include "platform/InstanceGuard.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace {

void ShowAlreadyRunning() {
    const QString text = QString("Already one instance of  '") + ApplicationTitle + "'  running...";
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

int RunMosswick(int argc, char** argv) {
    QCoreApplication::setApplicationName(ApplicationTitle);

    // The guard comes before anything else is read: a refused start touches no file of ours.
    TInstanceGuard guard(InstanceGuardName);
    if (!guard.Created()) {
        QApplication app(argc, argv);
        ShowAlreadyRunning();
        return 0;
    }

    // The Internet layer is set up once, before the window exists and so before any link check
    // worker can run. Should it fail, every web and FTP check reports its link broken.
    (void)InitNetworking();

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(ApplicationTitle);
    {
        TForm1 form;
        form.show();
        QApplication::exec();
    }
    guard.Release();
    return 0;
}
