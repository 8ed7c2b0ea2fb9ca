// Checking again what matters: the stale links, the broken and blocked ones, never those the
// user chose not to have checked; and a dead link's archived copy. The rules live in
// favorites/Rechecks.h, favorites/DontCheck.h and favorites/ArchivedCopy.h; the runs go through
// the window's CheckDispatcher like a check of all links.
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "app/TidyDialogs.h"
#include "favorites/ArchivedCopy.h"
#include "favorites/DontCheck.h"
#include "favorites/Rechecks.h"
#include "platform/Errors.h"

#include <QAction>
#include <QInputDialog>
#include <ctime>

namespace {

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
}
