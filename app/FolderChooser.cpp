/*
 * Supplies the function that asks for a Favorites folder at the first start. When called, it looks
 * for browser profiles; with none it goes straight to the folder chooser, otherwise it repeats the
 * first start question until a folder comes out or the user cancels. An empty path is the shared
 * sign for "no folder" between the helpers and that loop.
 */
#include "app/FolderChooser.h"

#include "app/ErrorDisplay.h"
#include "app/FirstStartDialog.h"
#include "app/ProgressRun.h"
#include "browsers/BrowserProfiles.h"
#include "browsers/FavoritesFromBrowser.h"
#include "favorites/FavoritesLocation.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

std::string ChooseExistingFolder(QWidget* Owner) {
    // A cancelled chooser returns an empty string, which stays empty through the conversion to the
    // file system's encoding.
    const QString folder = QFileDialog::getExistingDirectory(
        Owner, ChooseFavoritesTitle, QDir::homePath(), QFileDialog::ShowDirsOnly);
    return QFile::encodeName(folder).toStdString();
}

// Makes the folder the dialog names from the profile it names; empty when the import did not
// happen (the user was told why, or cancelled it).
std::string MakeFromBookmarks(QWidget* Owner, const TBrowserProfile& Profile,
                              const QString& Folder) {
    // Declared outside the lambda so that the result outlives the run with its progress dialog.
    TFavoritesFromBrowser made;
    try {
        RunWithProgress(Owner, "Importing bookmarks...", [&](const TBookmarkProgress& Progress) {
            made = MakeFavoritesFromBrowser(Profile.Store, QFile::encodeName(Folder).toStdString(),
                                            Progress);
        });
    } catch (const EBookmarkCancelled&) {
        return {};
    } catch (const EBookmarkError& error) {
        ShowMessage(error.what(), QMessageBox::Warning, Owner);
        return {};
    }
    ShowMessage(ImportSummary(made.Import), QMessageBox::Information, Owner);
    return made.FavoritesFolder;
}

} // namespace

std::function<std::string()> FolderChooser(QWidget* Owner) {
    // Holds just the pointer, so Owner must still exist whenever the function is called.
    return [Owner] {
        const std::vector<TBrowserProfile> profiles =
            FindBrowserProfiles(QFile::encodeName(QDir::homePath()).toStdString(),
                                QFile::encodeName(QStandardPaths::writableLocation(
                                                      QStandardPaths::GenericConfigLocation))
                                    .toStdString());
        if (profiles.empty())
            return ChooseExistingFolder(Owner);
        // One dialog serves all rounds of the loop, which keeps the chosen profile and the typed
        // folder when the question returns.
        TFirstStartDialog dialog(Owner, profiles, QDir::home().filePath("Favorites"));
        // Back to the question after a chooser or an import that came to nothing: only its
        // Cancel ends the start.
        for (;;) {
            std::string folder;
            switch (dialog.Ask()) {
            case TFirstStartDialog::TAnswer::Cancel:
                return std::string();
            case TFirstStartDialog::TAnswer::ChooseExisting:
                folder = ChooseExistingFolder(Owner);
                break;
            case TFirstStartDialog::TAnswer::MakeFromBookmarks:
                // The dialog lists the profiles in the order of this vector, so its row number is
                // an index into it.
                folder = MakeFromBookmarks(Owner, profiles[dialog.ChosenProfile()],
                                           dialog.FolderToMake());
                break;
            }
            if (!folder.empty())
                return folder;
        }
    };
}
