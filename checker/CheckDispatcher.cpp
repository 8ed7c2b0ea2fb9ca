#include "checker/CheckDispatcher.h"

#include "checker/CheckWorker.h"
#include "checker/VerdictStep.h"
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/VerdictTexts.h"
#include "treeview/MSTreeNode.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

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

TCheckDispatcher::TCheckDispatcher(TFavoritesStore& Store, TShowMessage ShowMessage,
                                   TProbeParams Probe)
    : FStore(Store), FShowMessage(std::move(ShowMessage)), FProbe(std::move(Probe)) {
    FProgressTimer.setSingleShot(true);
    connect(&FProgressTimer, &QTimer::timeout, this, [this] { ReportProgress(true); });
}

TCheckDispatcher::~TCheckDispatcher() {
    Close();
}

void TCheckDispatcher::SetMarks(std::optional<bool> CheckLink, std::optional<bool> CheckAll) {
    if (CheckLink)
        FCheckLinkMark = *CheckLink;
    if (CheckAll)
        FCheckAllMark = *CheckAll;
    emit MarksChanged(FCheckLinkMark, FCheckAllMark);
}

void TCheckDispatcher::CheckSelected(const std::vector<TMSTreeNode*>& Selections) {
    if (FCheckLinkMark) {
        FShowMessage(MsgStillChecking);
        return;
    }
    SetMarks(true, std::nullopt);
    FStopRequested = false;

    const QPointer<TCheckDispatcher> alive(this);
    // A run that leaves no worker running (none was started, or it ended through an error)
    // has no end notice to come that would clear the mark, so it clears it itself.
    TOnExit release([this, alive] {
        if (alive && FActiveChecks == 0 && FCheckLinkMark)
            SetMarks(false, std::nullopt);
    });

    std::vector<int> positions;
    positions.reserve(Selections.size());
    int links = 0;
    {
        TUpdateScope noRedraw(FStore.Items());
        for (TMSTreeNode* node : Selections) {
            positions.push_back(node->AbsoluteIndex());
            if (!IsFolderNode(node)) {
                node->SetImageIndex(imgLinkChecking);
                node->SetSelectedIndex(imgLinkChecking);
                ++links;
            }
        }
    }
    AddToRun(links);
    for (int position : positions) {
        if (DispatchStep(FStore.Items()[position], position) == TStep::EndRun || !alive)
            return;
    }
}

void TCheckDispatcher::CheckAll(const std::function<void()>& EnsureListed) {
    if (FCheckAllMark)
        return;
    FStopRequested = false;
    SetMarks(std::nullopt, true);
    const QPointer<TCheckDispatcher> alive(this);
    TOnExit release([this, alive] {
        if (alive)
            SetMarks(std::nullopt, false);
    });

    if (EnsureListed)
        EnsureListed();
    const int count = FStore.Items().Count();
    int links = 0;
    for (TMSTreeNode* node = FStore.Items().GetFirstNode(); node; node = node->GetNext())
        links += IsFolderNode(node) ? 0 : 1;
    AddToRun(links);
    for (int position = 0; position < count; ++position) {
        if (DispatchStep(FStore.Items()[position], position) == TStep::EndRun || !alive)
            return;
    }
}

TCheckDispatcher::TStep TCheckDispatcher::DispatchStep(TMSTreeNode* Node, int Position) {
    // A link whose item path names another item: its address would be read from that item's
    // file and its verdict kept under that item's key. It ends as not checkable, on the tree
    // alone; its tooltip says why.
    if (!UnkeepableLinkReason(FStore, Node).empty()) {
        if (FStopRequested || FClosed)
            return TStep::EndRun;
        Node->SetImageIndex(imgLinkUnsupported);
        Node->SetSelectedIndex(imgLinkUnsupported);
        CountVerdict(Node, imgLinkUnsupported);
        return TStep::Next;
    }
    const std::string url = FStore.ReadURL(Node);
    if (url.empty()) {
        // A link without an address has nothing to check: the run is one shorter.
        if (!IsFolderNode(Node) && FProgress.Total > 0) {
            --FProgress.Total;
            ReportProgress(false);
        }
        return TStep::Next;
    }
    const std::string path = FStore.ItemPath(Node);
    if (FStopRequested || FClosed)
        return TStep::EndRun;

    // Reports and end notices of running workers are applied during this wait, and the window
    // stays usable: any handler may run here, the closing of the window included.
    const QPointer<TCheckDispatcher> alive(this);
    while (FActiveChecks >= kMaxWorkers) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!alive || FClosed)
            return TStep::EndRun;
    }

    ++FActiveChecks;
    try {
        TCheckWorker::Start(std::make_unique<TCheckWorker>(url, path, Position, FProbe),
                            FRelay.Channel(), *FWorkers);
    } catch (...) {
        // No thread: the worker is gone and will never be counted out.
        --FActiveChecks;
        throw;
    }
    return TStep::Next;
}

void TCheckDispatcher::Stop() {
    FStopRequested = true;
    if (FRunOpen)
        FProgress.Stopped = true;
}

void TCheckDispatcher::AddToRun(int Links) {
    if (!FRunOpen) {
        FProgress = {};
        FRunOpen = true;
    }
    FProgress.Total += Links;
    ReportProgress(true);
}

void TCheckDispatcher::ReportProgress(bool AtOnce) {
    if (!FRunOpen)
        return;
    const qint64 interval = kProgressInterval.count();
    if (AtOnce || !FSinceProgress.isValid() || FSinceProgress.elapsed() >= interval) {
        FProgressTimer.stop();
        FSinceProgress.start();
        emit ProgressChanged(FProgress);
    } else if (!FProgressTimer.isActive()) {
        FProgressTimer.start(static_cast<int>(interval - FSinceProgress.elapsed()));
    }
}

void TCheckDispatcher::Close() {
    if (FClosed)
        return;
    Stop();
    FClosed = true;
    FRelay.Close();
    // Workers still waiting on a server give up now; none is left inside the network library
    // while the program ends, yet a worker that does not answer never holds the close for long.
    FWorkers->AbortAndJoin(kCloseJoinLimit);
}

void TCheckDispatcher::VerdictReady(const TCheckReport& Report) {
    TMSTreeNode* node =
        ApplyVerdict(FStore.Items(), FStore.CheckResults(), Report.NodeIndex, Report.Path,
                     Report.Image, [this](TMSTreeNode* Node) { return FStore.ItemPath(Node); });
    FStore.RecordCheck(Report.Path, Report.Image, Report.Reason);
    CountVerdict(node, Report.Image);
}

void TCheckDispatcher::CountVerdict(TMSTreeNode* Node, int Image) {
    ++FProgress.Done;
    FProgress.Working += Image == imgLinkOk ? 1 : 0;
    FProgress.Broken += Image == imgLinkBroken ? 1 : 0;
    FProgress.Blocked += Image == imgLinkBlocked ? 1 : 0;
    FProgress.Unsupported += Image == imgLinkUnsupported ? 1 : 0;
    emit VerdictApplied(Node);
    ReportProgress(false);
}

void TCheckDispatcher::WorkerEnded(const TCheckReport& Report) {
    if (Report.Image < 0)
        ClearCheckingMark(FStore.Items(), Report.NodeIndex, Report.Path,
                          [this](TMSTreeNode* Node) { return FStore.ItemPath(Node); });
    --FActiveChecks;
    if (FActiveChecks == 0) {
        // The totals stand in the status bar while the box is up; a run still handing out
        // links goes on counting into them.
        if (FRunOpen && !FCheckAllMark) {
            FProgress.Finished = true;
            ReportProgress(true);
            FRunOpen = false;
        }
        const QPointer<TCheckDispatcher> alive(this);
        FShowMessage("All links checked !!"); // modal: the window may close meanwhile
        if (!alive)
            return;
        SetMarks(false, std::nullopt);
        emit RunEnded();
    }
}
