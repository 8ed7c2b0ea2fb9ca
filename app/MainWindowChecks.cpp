// The two check commands and the stop command: the window hands the selection to its
// CheckDispatcher, which owns every piece of state the check runs share, and shows what the
// dispatcher tells it: the busy marks on the menu, and each verdict by a repaint.
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"

#include <QAction>
#include <vector>

void TForm1::CreateCheckDispatcher(TProbeParams Probe) {
    FCheckDispatcher = std::make_unique<TCheckDispatcher>(
        *FStore, [](const std::string& Text) { ::ShowMessage(Text); }, std::move(Probe));
    connect(FCheckDispatcher.get(), &TCheckDispatcher::MarksChanged, this,
            [this](bool CheckLinkMarked, bool CheckAllMarked) {
                Pop1_Checklink->setChecked(CheckLinkMarked);
                Pop1_Checkall->setChecked(CheckAllMarked);
                // The stop entry follows the marks as they change, not only when the selection
                // does: a run started from the menu must be stoppable from the same menu.
                Pop1_Stopcheck->setEnabled(CheckLinkMarked || CheckAllMarked);
            });
    connect(FCheckDispatcher.get(), &TCheckDispatcher::VerdictApplied, this,
            [this] { TreeView1->viewport()->update(); });
}

void TForm1::Pop1_ChecklinkClick() {
    std::vector<TMSTreeNode*> selections;
    selections.reserve(static_cast<std::size_t>(TreeView1->SelectionCount()));
    for (int index = 0; index < TreeView1->SelectionCount(); ++index)
        selections.push_back(TreeView1->Selections(index));
    FCheckDispatcher->CheckSelected(selections);
}

void TForm1::Button2Click() {
    // Runs with the check-all mark already set, so a reload lists every folder in full.
    FCheckDispatcher->CheckAll([this] {
        // Counted afresh, with the window answering while a large folder is counted.
        const int count = FStore->Counter().CountServingEvents(FStore->FavoritesPath());
        if (FStore->TreeMissesItems(count))
            Button1Click();
    });
}

void TForm1::Pop1_StopcheckClick() {
    FCheckDispatcher->Stop();
}
