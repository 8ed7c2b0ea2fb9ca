// The two check commands and the stop command: the window hands the selection to its
// CheckDispatcher, which owns every piece of state the check runs share, and shows what the
// dispatcher tells it: the busy marks on the menu, and each verdict by a repaint.
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "favorites/BrokenLinks.h"
#include "favorites/VerdictTexts.h"
#include "treeview/PlainText.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <vector>

void TMainWindow::CreateCheckDispatcher(TProbeParams Probe) {
    FCheckDispatcher = std::make_unique<TCheckDispatcher>(
        *FStore, [](const std::string& Text) { ::ShowMessage(Text); }, std::move(Probe));
    connect(FCheckDispatcher.get(), &TCheckDispatcher::MarksChanged, this,
            [this](bool CheckLinkMarked, bool CheckAllMarked) {
                CheckLinksAction->setChecked(CheckLinkMarked);
                CheckAllAction->setChecked(CheckAllMarked);
                // The stop entry follows the marks as they change, not only when the selection
                // does: a run started from the menu must be stoppable from the same menu.
                StopChecksAction->setEnabled(CheckLinkMarked || CheckAllMarked);
            });
    connect(FCheckDispatcher.get(), &TCheckDispatcher::VerdictApplied, this,
            [this](TMSTreeNode* Node) {
                Tree->viewport()->update();
                if (Node && Node == Tree->Selected())
                    ShowSelectedReason();
            });
    // Progress and totals take the status bar's message line; the panels come back when the
    // user picks a link after the run.
    connect(FCheckDispatcher.get(), &TCheckDispatcher::ProgressChanged, this,
            [this](const TCheckProgress& Progress) {
                StatusBar->showMessage(QString::fromStdString(ProgressText(Progress)));
            });
    connect(FCheckDispatcher.get(), &TCheckDispatcher::HandingOutFailed, this,
            [](const std::string& Error) { ShowGeneralError(Error); });
}

void TMainWindow::ShowSelectedReason() {
    const QString line = QString::fromStdString(LinkReasonLine(*FStore, Tree->Selected()));
    // The totals of a finished run stay until a link is picked, whose reason then shows.
    if (FCheckDispatcher->Progress().Finished && !line.isEmpty())
        StatusBar->clearMessage();
    ShowStatusText(1, line);
}

void TMainWindow::TreeRowHint(void* /*Sender*/, TMSTreeNode* Node, std::string& Hint) {
    Hint = RowToolTip(*FStore, Node);
    if (const std::string note = FDuplicateNotes.NoteFor(*FStore, Node); !note.empty())
        Hint += "\n" + note;
}

void TMainWindow::SelectBrokenLinks() {
    SelectLinks(GatherBrokenLinks(*FStore));
}

std::vector<TMSTreeNode*> TMainWindow::SelectedNodes() const {
    std::vector<TMSTreeNode*> selections;
    selections.reserve(static_cast<std::size_t>(Tree->SelectionCount()));
    for (int index = 0; index < Tree->SelectionCount(); ++index)
        selections.push_back(Tree->Selections(index));
    return selections;
}

void TMainWindow::SelectLinks(const std::vector<TMSTreeNode*>& Links) {
    if (Links.empty())
        return;
    // Each link shows: the folders above it open, from the top down.
    FStore->OpenFoldersAbove(Links);
    // The caret goes to the first. Moving it follows the modifiers of the last key or press (the
    // Shift of Shift+F10 would make a range), so the selection is started afresh by hand.
    Tree->SetSelected(Links.front());
    Tree->ClearSelection();
    for (TMSTreeNode* node : Links)
        Tree->AddToSelection(node);
}

void TMainWindow::CheckSelectedLinks() {
    FCheckDispatcher->CheckSelected(SelectedNodes());
}

void TMainWindow::CheckAllLinks() {
    FCheckDispatcher->CheckAll();
}

void TMainWindow::StopChecks() {
    FCheckDispatcher->Stop();
}
