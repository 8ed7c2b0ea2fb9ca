// The two check commands, the stop command, and what the workers report. Until the dispatcher
// is built the check commands start nothing; the stop command and the reports work.
#include "app/ErrorDisplay.h"
#include "app/Mosswick1.h"

#include <QAction>

void TForm1::Pop1_ChecklinkClick() {}

void TForm1::Button2Click() {}

void TForm1::Pop1_StopcheckClick() {
    StopRequested = true;
    WorkerSlots.fill(0);
}

void TForm1::UpdateNode(const TCheckReport& Report) {
    // A verdict that arrives after the close has released the results has nowhere to go.
    if (!CheckResults)
        return;
    RunHandler([&] {
        TMSTreeNode* node = TreeView1->Items().Item(Report.NodeIndex);
        if (Report.Image >= 0) {
            node->SetImageIndex(Report.Image);
            node->SetSelectedIndex(Report.Image);
            CheckResults->Record(Report.Path, node->ImageIndex());
        }
        TreeView1->viewport()->update();
    });
    for (std::uint64_t& slot : WorkerSlots)
        if (slot == Report.Worker)
            slot = 0;
}

void TForm1::DropLateReports() {
    // No worker is started yet; UpdateNode turns away whatever arrives without CheckResults.
}

void TForm1::DownThreadDone(const TCheckReport& /*Report*/) {
    if (--ActiveChecks != 0)
        return;
    ShowMessage("All links checked !!");
    Pop1_Checklink->setChecked(false);
}
