/*
 * Builds the question as a dialog, records which button answered it, and afterwards lets the
 * caller read the profile and folder from the widgets. Ask runs the dialog until it closes;
 * ChosenProfile and FolderToMake then read the widgets' current state. Because the widgets live as
 * long as the dialog, a second Ask shows the earlier choices again.
 */
#include "app/FirstStartDialog.h"

#include "app/StartUp.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr const char* Introduction =
    "Mosswick shows a folder of Internet shortcuts as a tree and checks whether their addresses "
    "still answer. No such folder is set yet.\n\n"
    "It can make one from a browser's bookmarks: each bookmark becomes a shortcut and each "
    "bookmark folder a folder. The browser's own bookmarks stay as they are.";

// The profile's folder as the user knows it: below the home folder, "~/...".
QString ShownPath(const std::string& Folder) {
    const QString path = QString::fromStdString(Folder);
    const QString home = QDir::homePath();
    // The slash is part of the comparison so that a home of "/home/ann" does not match
    // "/home/anna/x". The cut keeps that slash: "/home/ann/x" becomes "~/x".
    if (path.startsWith(home + "/"))
        return "~" + path.mid(home.size());
    return path;
}

} // namespace

TFirstStartDialog::TFirstStartDialog(QWidget* Owner, const std::vector<TBrowserProfile>& Profiles,
                                     const QString& SuggestedFolder)
    : QDialog(Owner), FProfiles(new QListWidget(this)), FFolder(new QLineEdit(this)) {
    setObjectName("FirstStart");
    setWindowTitle(ApplicationTitle);
    auto* introduction = new QLabel(Introduction, this);
    introduction->setWordWrap(true);
    introduction->setTextFormat(Qt::PlainText);

    FProfiles->setAccessibleName("Browser profiles");
    for (const TBrowserProfile& profile : Profiles) {
        // Names on disk are shown as they are: a list item never reads markup.
        auto* item = new QListWidgetItem(QString::fromStdString(profile.Label()) + "\n    " +
                                             ShownPath(profile.Folder),
                                         FProfiles);
        item->setToolTip(QString::fromStdString(profile.Store));
    }
    // Starts with a valid choice, so that the default button works without a click in the list.
    FProfiles->setCurrentRow(0);
    auto* profilesLabel = new QLabel("&Bookmarks of:", this);
    profilesLabel->setBuddy(FProfiles);

    FFolder->setAccessibleName("Folder to make");
    FFolder->setText(SuggestedFolder);
    auto* folderForm = new QFormLayout;
    folderForm->addRow("&Favorites folder:", FFolder);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* make = buttons->addButton("&Make from bookmarks", QDialogButtonBox::AcceptRole);
    QPushButton* existing =
        buttons->addButton("Choose an &existing folder...", QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    make->setDefault(true);
    // The answer is stored before accept() ends the dialog, since Ask reads it as soon as exec()
    // returns. The button box's own accepted signal is not connected; these two handlers do its
    // work.
    connect(make, &QPushButton::clicked, this, [this] {
        FAnswer = TAnswer::MakeFromBookmarks;
        accept();
    });
    connect(existing, &QPushButton::clicked, this, [this] {
        FAnswer = TAnswer::ChooseExisting;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click on a profile makes the folder from it at once.
    connect(FProfiles, &QListWidget::itemActivated, make, &QPushButton::click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(introduction);
    layout->addWidget(profilesLabel);
    layout->addWidget(FProfiles, 1);
    layout->addLayout(folderForm);
    layout->addWidget(buttons);
    resize(560, 420);
}

TFirstStartDialog::TAnswer TFirstStartDialog::Ask() {
    // Forgets the answer of an earlier Ask. Cancel, Escape and closing the window do not end in
    // Accepted, so they come out as Cancel.
    FAnswer = TAnswer::Cancel;
    return exec() == QDialog::Accepted ? FAnswer : TAnswer::Cancel;
}

std::size_t TFirstStartDialog::ChosenProfile() const {
    // The list's row is -1 when no item is current; that counts as the first profile, which is why
    // the list given must not be empty.
    return static_cast<std::size_t>(std::max(0, FProfiles->currentRow()));
}

QString TFirstStartDialog::FolderToMake() const {
    const QString typed = FFolder->text().trimmed();
    // With a home of "/home/ann", "~/Links" loses its first character and becomes
    // "/home/ann/Links". Text such as "~bob/Links" stays as typed, and an empty field gives empty
    // text.
    if (typed == "~" || typed.startsWith("~/"))
        return QDir::homePath() + typed.mid(1);
    return typed;
}
