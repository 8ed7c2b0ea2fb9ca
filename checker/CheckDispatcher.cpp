#include "checker/CheckDispatcher.h"

#include "checker/DownThread.h"
#include "treeview/LinkImage.h"
#include "treeview/MSTreeNode.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// Runs its action when the scope ends, however it ends.
template <class F> class TOnExit {
public:
    explicit TOnExit(F f) : FAction(std::move(f)) {}
    TOnExit(const TOnExit&) = delete;
    TOnExit& operator=(const TOnExit&) = delete;
    ~TOnExit() { FAction(); }

private:
    F FAction;
};

} // namespace

TCheckDispatcher::TCheckDispatcher(TMSTreeNodes& Items, TCheckResults& Results, TCheckHooks Hooks)
    : FItems(Items), FResults(Results), FHooks(std::move(Hooks)), FAgent(ExecutableFileName()) {}

TCheckDispatcher::~TCheckDispatcher() {
    *FAlive = false;
    FRelay.Close();
}

void TCheckDispatcher::SetWorkerTimeouts(std::chrono::milliseconds Connect,
                                         std::chrono::milliseconds Total) {
    FTimeouts.emplace(Connect, Total);
}

void TCheckDispatcher::SetMarks(std::optional<bool> CheckLink, std::optional<bool> CheckAll) {
    if (CheckLink)
        FCheckLinkMark = *CheckLink;
    if (CheckAll)
        FCheckAllMark = *CheckAll;
    if (FHooks.MarksChanged)
        FHooks.MarksChanged();
}

void TCheckDispatcher::CheckSelected(const std::vector<TMSTreeNode*>& Selections) {
    if (FCheckLinkMark) {
        FHooks.ShowMessage("Still checking links... Please wait.");
        return;
    }
    SetMarks(true, std::nullopt);
    FStopRequested = false;

    const auto alive = FAlive;
    // A run that leaves no worker running (none was started, or it ended through an error)
    // has no end notice to come that would clear the mark, so it clears it itself.
    TOnExit release([this, alive] {
        if (*alive && FActiveChecks == 0 && FCheckLinkMark)
            SetMarks(false, std::nullopt);
    });

    std::vector<int> positions;
    positions.reserve(Selections.size());
    FItems.BeginUpdate();
    {
        TOnExit endUpdate([this] { FItems.EndUpdate(); });
        for (TMSTreeNode* node : Selections) {
            positions.push_back(node->AbsoluteIndex());
            if (node->SelectedIndex() != imgFolderOpen &&
                node->SelectedIndex() != imgFolderClosed) {
                node->SetImageIndex(imgLinkChecking);
                node->SetSelectedIndex(imgLinkChecking);
            }
        }
    }
    for (int position : positions) {
        if (DispatchStep(FItems[position], position) == TStep::EndRun || !*alive)
            return;
    }
}

void TCheckDispatcher::CheckAll(const std::function<void()>& EnsureListed) {
    if (FCheckAllMark)
        return;
    FStopRequested = false;
    SetMarks(std::nullopt, true);
    const auto alive = FAlive;
    TOnExit release([this, alive] {
        if (*alive)
            SetMarks(std::nullopt, false);
    });

    if (EnsureListed)
        EnsureListed();
    const int count = FItems.Count();
    for (int position = 0; position < count; ++position) {
        if (DispatchStep(FItems[position], position) == TStep::EndRun || !*alive)
            return;
    }
}

TCheckDispatcher::TStep TCheckDispatcher::DispatchStep(TMSTreeNode* Node, int Position) {
    const std::string url = FHooks.ReadUrl(Node);
    if (url.empty())
        return TStep::Next;
    const std::string path = FHooks.ItemPath(Node);
    if (FStopRequested || FClosed)
        return TStep::EndRun;

    // Reports and end notices of running workers are applied during this wait, and the window
    // stays usable: any handler may run here, the closing of the window included.
    const auto alive = FAlive;
    while (FActiveChecks >= kMaxWorkers) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!*alive || FClosed)
            return TStep::EndRun;
    }

    const int slot = ChooseSlot();
    FLastSlot = slot;
    ++FActiveChecks;
    auto worker = std::make_unique<TDownThread>(url, FAgent, path, Position, slot);
    if (FTimeouts)
        worker->SetTimeouts(FTimeouts->first, FTimeouts->second);
    FWorkerSlots[slot - 1] = worker->Id();
    try {
        TDownThread::Resume(std::move(worker), FRelay.Channel());
    } catch (...) {
        // No thread: the worker is gone and will never be counted out.
        --FActiveChecks;
        FWorkerSlots[slot - 1] = 0;
        throw;
    }
    return TStep::Next;
}

int TCheckDispatcher::ChooseSlot() const {
    for (int slot = 1; slot <= kMaxWorkers; ++slot) {
        if (FWorkerSlots[slot - 1] == 0)
            return slot;
    }
    // Slots are bookkeeping only; a worker that ended without its verdict keeps its slot.
    return FLastSlot >= 1 && FLastSlot <= kMaxWorkers ? FLastSlot : 1;
}

void TCheckDispatcher::Stop() {
    FStopRequested = true;
    FWorkerSlots.fill(0);
}

void TCheckDispatcher::Close() {
    Stop();
    FClosed = true;
    FRelay.Close();
}

void TCheckDispatcher::UpdateNode(const TCheckReport& Report) {
    ApplyVerdict(FItems, FResults, Report.NodeIndex, Report.Path, Report.Image, FHooks.ItemPath);
    if (FHooks.Repaint)
        FHooks.Repaint();
    // The slot may have been emptied by a stop and taken by a newer worker since.
    if (Report.Slot >= 1 && Report.Slot <= kMaxWorkers &&
        FWorkerSlots[Report.Slot - 1] == Report.Worker)
        FWorkerSlots[Report.Slot - 1] = 0;
}

void TCheckDispatcher::DownThreadDone(const TCheckReport& /*Report*/) {
    --FActiveChecks;
    if (FActiveChecks == 0) {
        const auto alive = FAlive;
        FHooks.ShowMessage("All links checked !!"); // modal: the window may close meanwhile
        if (*alive)
            SetMarks(false, std::nullopt);
    }
}
