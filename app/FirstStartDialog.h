#pragma once

// The first start's question when no Favorites folder is set and the user's browsers have
// bookmarks: make the folder from one browser profile's bookmarks, or choose an existing folder.

#include "browsers/BrowserProfiles.h"

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

class TFirstStartDialog : public QDialog {
public:
    enum class TAnswer { Cancel, MakeFromBookmarks, ChooseExisting };

    // Lists Profiles (at least one), the first chosen, and proposes SuggestedFolder.
    TFirstStartDialog(QWidget* Owner, const std::vector<TBrowserProfile>& Profiles,
                      const QString& SuggestedFolder);

    // Shows the dialog and waits for the answer.
    TAnswer Ask();
    // The profile chosen, an index into the list given.
    std::size_t ChosenProfile() const;
    // The folder to make, as typed: "~/" at its start stands for the home folder.
    QString FolderToMake() const;

private:
    QListWidget* FProfiles;
    QLineEdit* FFolder;
    TAnswer FAnswer = TAnswer::Cancel;
};
