// Checking again what matters: the stale links, the broken and blocked ones, the links of one
// folder, never those the user chose not to have checked; and a dead link's archived copy. The
// rules live in favorites/Rechecks.h, favorites/DontCheck.h and favorites/ArchivedCopy.h; the runs
// go through the window's CheckDispatcher like a check of all links.
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "app/TidyDialogs.h"
#include "favorites/ArchivedCopy.h"
#include "favorites/DontCheck.h"
#include "favorites/NodePaths.h"
#include "favorites/Rechecks.h"
#include "favorites/SelectionLinks.h"
#include "platform/Errors.h"

#include <QAction>
#include <QInputDialog>
#include <algorithm>
#include <ctime>

namespace {

// Said when the folders chosen for a check hold no link.
constexpr const char* MsgNoLinksInFolder = "There are no links in this folder.";

// The age the settings file gives; a value there that is refused is said, and the default
// taken.
int StaleDays() {
    const TStaleDaysSetting setting = LoadStaleDays(CheckSettingsPath());
    if (!setting.Problem.empty())
        ShowMessage(setting.Problem);
    return setting.Days;
}

} // namespace

void TMainWindow::CheckStaleLinks() {
    const TStaleRule rule{static_cast<std::int64_t>(std::time(nullptr)), StaleDays()};
    FCheckDispatcher->CheckAgain(StaleLinks(*FStore, rule));
}

void TMainWindow::CheckBrokenLinksAgain() {
    FCheckDispatcher->CheckAgain(BrokenOrBlockedLinks(*FStore));
}

void TMainWindow::CheckSelectedFolders() {
    // Refused while anything runs, as the other re-checks are: listing the folders puts the
    // remembered verdicts back, which a check of all links under way must not see.
    if (FCheckDispatcher->CheckAllMarked() || FCheckDispatcher->CheckLinkMarked() ||
        FCheckDispatcher->ActiveChecks() > 0) {
        ShowMessage(MsgStillChecking);
        return;
    }
    const std::vector<TMSTreeNode*> links = LinksOfSelection(*FStore, SelectedNodes());
    if (links.empty()) {
        ShowMessage(MsgNoLinksInFolder);
        return;
    }
    FCheckDispatcher->CheckSelected(links);
}

void TMainWindow::ToggleDontCheck() {
    ToggleExclusions(*FStore, SelectedNodes());
    Tree->viewport()->update();
    ShowSelectedReason();
}

void TMainWindow::OpenSelectedArchivedCopy() {
    OpenArchivedCopy(FStore->Scope(), Tree->Selected(), WindowDesktop(this));
}

void TMainWindow::ChangeStaleAge() {
    const std::string path = CheckSettingsPath();
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Stale links"));
    dialog.setLabelText(QStringLiteral("Check again the links last checked more than this many "
                                       "days ago (%1 to %2):")
                            .arg(kMinStaleDays)
                            .arg(kMaxStaleDays));
    dialog.setTextValue(QString::number(LoadStaleDays(path).Days));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto days = ParseStaleDays(dialog.textValue().toStdString());
    if (!days) {
        ShowMessage(MsgStaleDaysRange);
        return;
    }
    if (!SaveStaleDays(path, *days))
        throw EFCreateError("Cannot create file \"" + path + "\".");
}

void TMainWindow::ShowRecheckEntries() {
    const std::vector<TMSTreeNode*> selection = SelectedNodes();
    DontCheckAction->setChecked(AllExcluded(*FStore, selection));
    OpenArchivedAction->setEnabled(CanOpenArchivedCopy(FStore->Scope(), Tree->Selected()));
    CheckFolderAction->setEnabled(
        std::any_of(selection.begin(), selection.end(),
                    [](const TMSTreeNode* Node) { return IsFolderNode(Node); }));
}
