// Acting on what the checks found: the addresses that moved for good written into their
// shortcuts, the duplicate links selected for the delete, and the report saved as a CSV file.
// The work is done in favorites/; the window gives it the selection, its boxes and the dialog.
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "app/TidyDialogs.h"
#include "favorites/CheckReport.h"
#include "favorites/DuplicateLinks.h"
#include "favorites/MovedAddresses.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <vector>

void TMainWindow::SetReportFileChoice(std::function<std::string()> ChooseFile) {
    FChooseReportFile = std::move(ChooseFile);
    if (FChooseReportFile)
        return;
    FChooseReportFile = [this] {
        const QString file = QFileDialog::getSaveFileName(
            this, "Save report", QDir::home().filePath("mosswick-report.csv"),
            "CSV files (*.csv);;All files (*)");
        return QFile::encodeName(file).toStdString();
    };
}

void TMainWindow::ApplyMovedToSelection() {
    // The links are checked again once written; a run of selected links must not refuse that
    // after the files have changed.
    if (FCheckDispatcher->CheckLinkMarked()) {
        ::ShowMessage(MsgStillChecking);
        return;
    }
    const TTidyDialogs dialogs = MessageBoxDialogs(this);
    const TMovedOutcome outcome = ApplyMovedAddresses(*FStore, SelectedNodes(), dialogs);
    if (outcome.Found == 0) {
        ::ShowMessage(MsgNoMovedLinks);
        return;
    }
    if (!outcome.Error.empty())
        dialogs.ShowError(outcome.Error);
    if (!outcome.Written.empty()) {
        if (Tree->Selected())
            AddressBar->setText(QString::fromStdString(FStore->ReadURL(Tree->Selected())));
        FCheckDispatcher->CheckSelected(outcome.Written);
    }
}

void TMainWindow::SelectDuplicateLinks() {
    // Every folder is listed but left closed; only those holding a duplicate are opened.
    const std::vector<TDuplicateLink> found = GatherDuplicateLinks(*FStore);
    FDuplicateNotes.Replace(*FStore, found);
    std::vector<TMSTreeNode*> links;
    links.reserve(found.size());
    for (const TDuplicateLink& duplicate : found)
        links.push_back(duplicate.Node);
    SelectLinks(links);
}

void TMainWindow::SaveReport() {
    const std::string file = FChooseReportFile();
    if (!file.empty())
        SaveCheckReport(*FStore, file);
}
