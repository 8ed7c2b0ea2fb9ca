#include "app/StartUp.h"

#include "app/Icons.h"
#include "app/MainWindow.h"
#include "app/WindowPlacement.h"
#include "browsers/FirefoxPlaces.h"
#include "browsers/ScratchFolder.h"
#include "checker/LinkProbe.h"
#include "platform/ExeFolder.h"
#include "platform/InstanceGuard.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QString>

namespace {

void ShowAlreadyRunning() {
    const QString text = QString("Already one instance of  '") + ApplicationTitle + "'  running...";
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, text, QMessageBox::Ok);
    box.exec();
}

// The folder named on the command line, made absolute (the tree's top node shows it and every
// item path is appended to it); empty when none is given.
std::string CommandLineFolder(const QApplication& App) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Shows a folder of Internet shortcuts as a tree and checks "
                                     "whether their addresses still answer.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("FOLDER", "The Favorites folder for this run; the one that "
                                           "the registry file names is left as it is.");
    parser.process(App);
    const QStringList folders = parser.positionalArguments();
    if (folders.isEmpty())
        return {};
    QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(folders.front()));
    return QFile::encodeName(folder).toStdString();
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

    // A Firefox import that was killed left its copy of the places database behind (history
    // and all). A copy still in use, by the program in another session, is locked and stays.
    RemoveLeftoverScratchFolders(PlacesCopyPrefix);

    // The Internet layer is set up once, before the window exists and so before any link check
    // worker can run. Should it fail, every web and FTP check reports its link broken.
    (void)InitNetworking();

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(ApplicationTitle);
    QCoreApplication::setApplicationVersion(MOSSWICK_VERSION);
    QGuiApplication::setDesktopFileName(AppId);
    QApplication::setWindowIcon(ProgramIcon());
    const std::string folder = CommandLineFolder(app);
    {
        TMainWindow form;
        form.SetFavoritesChoice({folder, {}});
        RestoreWindowPlacement(form, WindowPlacementPath());
        form.show();
        QApplication::exec();
        // A start that found no Favorites folder ends with nothing written.
        if (!form.Store().FavoritesPath().empty())
            RememberWindowPlacement(form, WindowPlacementPath());
    }
    guard.Release();
    return 0;
}
