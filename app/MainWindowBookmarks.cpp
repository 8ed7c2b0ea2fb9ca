// Bringing bookmarks in and out: a browser's bookmark file or store imported into a new folder
// of the Favorites folder, and the tree or the selected folder exported as a bookmark file. The
// work is done in browsers/; the window gives it the file dialogs, the progress dialog and its
// boxes.
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "app/ProgressRun.h"
#include "app/StartUp.h"
#include "app/WaitCursor.h"
#include "browsers/BrowserProfiles.h"
#include "browsers/FavoritesImport.h"
#include "checker/CheckDispatcher.h"
#include "platform/DiskPath.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>
#include <ctime>

namespace {

constexpr const char* WorkingOnlyFilter = "Bookmark file, working links only (*.html)";

// Both change the tree: the import adds a folder, the export lists every folder and puts the
// remembered verdicts back, which a check handing out its links must not see. True when the
// command is refused.
bool RefusedWhileChecking(const TCheckDispatcher& Dispatcher) {
    if (!Dispatcher.CheckAllMarked() && !Dispatcher.CheckLinkMarked())
        return false;
    ShowMessage(MsgStillChecking);
    return true;
}

std::string ImportFileDialog(QWidget* Owner) {
    QFileDialog dialog(Owner, "Import bookmarks", QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {"Bookmark files and stores (*.html *.htm *.json *.sqlite Bookmarks)", "All files (*)"});
    // The browsers keep their stores in hidden folders: the side bar leads there.
    QList<QUrl> places = dialog.sidebarUrls();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const std::string& profile :
         BrowserProfileFolders(QDir::homePath().toStdString(), config.toStdString()))
        places << QUrl::fromLocalFile(QString::fromStdString(profile));
    dialog.setSidebarUrls(places);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

TExportChoice ExportFileDialog(QWidget* Owner, const std::string& SuggestedName) {
    QFileDialog dialog(Owner, "Export bookmarks",
                       QDir::home().filePath(QString::fromStdString(SuggestedName)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("html");
    dialog.setNameFilters({"Bookmark file, all links (*.html)", WorkingOnlyFilter});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {QFile::encodeName(dialog.selectedFiles().front()).toStdString(),
            dialog.selectedNameFilter() == WorkingOnlyFilter};
}

// The selected folder, or the top node when a link, the top node or nothing is selected.
TMSTreeNode* FolderToExport(TMSTreeNode* Selected, TMSTreeNode* Top) {
    return Selected && IsFolderNode(Selected) ? Selected : Top;
}

} // namespace

void TMainWindow::SetImportFileChoice(std::function<std::string()> ChooseFile) {
    FChooseImportFile = std::move(ChooseFile);
}

void TMainWindow::SetExportFileChoice(
    std::function<TExportChoice(const std::string& SuggestedName)> ChooseFile) {
    FChooseExportFile = std::move(ChooseFile);
}

void TMainWindow::AddBookmarkMenu(QMenu* Menu) {
    QMenu* bookmarks = Menu->addMenu("Browser b&ookmarks ...");
    QAction* importEntry = bookmarks->addAction("&Import bookmarks...");
    QAction* exportEntry = bookmarks->addAction("E&xport bookmarks...");
    connect(importEntry, &QAction::triggered, this,
            [this] { RunHandler([this] { ImportBookmarksClick(); }); });
    connect(exportEntry, &QAction::triggered, this,
            [this] { RunHandler([this] { ExportBookmarksClick(); }); });
}

void TMainWindow::ImportBookmarksClick() {
    if (RefusedWhileChecking(*FCheckDispatcher))
        return;
    if (!FStore->RootNode())
        return; // no Favorites folder: the start did not find one
    const std::string file = FChooseImportFile ? FChooseImportFile() : ImportFileDialog(this);
    if (file.empty())
        return;
    const std::string favorites = DiskPath(FStore->FavoritesPath());
    TImportResult result;
    try {
        RunWithProgress(this, "Importing bookmarks...", [&](const TBookmarkProgress& Progress) {
            const TBookmarkSource source = ReadBookmarkSource(file, Progress);
            result = ImportBookmarks(source.Tree, favorites,
                                     ImportFolderName(source.Format, std::time(nullptr)), Progress);
        });
    } catch (const EBookmarkCancelled&) {
        return; // nothing was written
    } catch (const EBookmarkError& error) {
        ShowMessage(error.what(), QMessageBox::Warning);
        return;
    }
    if (TMSTreeNode* folder = FStore->ListNewTopEntry(result.FolderName))
        SelectLinks({folder});
    CountIntoTitle();
    ShowMessage(ImportSummary(result), QMessageBox::Information);
}

void TMainWindow::ExportBookmarksClick() {
    if (RefusedWhileChecking(*FCheckDispatcher))
        return;
    TMSTreeNode* folder = FolderToExport(Tree->Selected(), FStore->RootNode());
    if (!folder)
        return;
    const std::string suggested =
        folder == FStore->RootNode() ? "bookmarks.html" : folder->Text() + ".html";
    const TExportChoice choice =
        FChooseExportFile ? FChooseExportFile(suggested) : ExportFileDialog(this, suggested);
    if (choice.FileName.empty())
        return;
    TExportResult result;
    {
        const TWaitCursor wait(this);
        result = ExportBookmarks(*FStore, folder, choice);
    }
    ShowMessage(ExportSummary(result, choice), QMessageBox::Information);
}
