#include "checker/CheckDispatcher.h"

#include "checker/CheckWorker.h"
#include "checker/VerdictStep.h"
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/VerdictTexts.h"
#include "platform/Errors.h"
#include "treeview/MSTreeNode.h"

#include <algorithm>
#include <numeric>
#include <utility>

TCheckDispatcher::TCheckDispatcher(TFavoritesStore& Store, TShowMessage ShowMessage,
                                   TProbeParams Probe)
    : FStore(Store), FCheckable(CheckableLinks(Store)), FShowMessage(std::move(ShowMessage)),
      FProbe(std::move(Probe)) {
    FProgressTimer.setSingleShot(true);
    connect(&FProgressTimer, &QTimer::timeout, this, [this] { ReportProgress(true); });
    FStore.SetCheckActivity([this] { return TCheckActivity{FCheckAllMark, FCheckLinkMark}; });
}

TCheckDispatcher::~TCheckDispatcher() {
    FStore.SetCheckActivity({});
    FRuns.clear(); // nobody is left to hear of their end
    Close();
}

void TCheckDispatcher::SetMarks(std::optional<bool> CheckLink, std::optional<bool> CheckAll) {
    const bool link = CheckLink.value_or(FCheckLinkMark);
    const bool all = CheckAll.value_or(FCheckAllMark);
    if (link == FCheckLinkMark && all == FCheckAllMark)
        return;
    FCheckLinkMark = link;
    FCheckAllMark = all;
    emit MarksChanged(FCheckLinkMark, FCheckAllMark);
}

void TCheckDispatcher::CheckSelected(const std::vector<TMSTreeNode*>& Selections) {
    if (FCheckLinkMark) {
        FShowMessage(MsgStillChecking);
        return;
    }
    SetMarks(true, std::nullopt);
    FStopRequested = false;

    TQueuedRun run;
    run.Positions.reserve(Selections.size());
    int links = 0;
    {
        TUpdateScope noRedraw(FStore.Items());
        for (TMSTreeNode* node : Selections) {
            run.Positions.push_back(node->AbsoluteIndex());
            if (!IsFolderNode(node)) {
                node->SetImageIndex(imgLinkChecking);
                node->SetSelectedIndex(imgLinkChecking);
                ++links;
            }
        }
    }
    AddToRun(links);
    FRuns.push_back(std::move(run));
    HandOutChecks();
}

void TCheckDispatcher::CheckAll() {
    if (FCheckAllMark)
        return;
    QueueWholeTree({});
}

void TCheckDispatcher::CheckAgain(TLinkFilter Filter) {
    if (FCheckAllMark || FCheckLinkMark || FActiveChecks > 0) {
        FShowMessage(MsgStillChecking);
        return;
    }
    QueueWholeTree(std::move(Filter));
}

void TCheckDispatcher::QueueWholeTree(TLinkFilter Filter) {
    FStopRequested = false;
    SetMarks(std::nullopt, true);
    TQueuedRun run;
    run.All = true;
    run.Counting = true;
    run.Filter = std::move(Filter);
    FRuns.push_back(std::move(run));
    // Counted on a thread of its own, so that the window answers while a large folder is
    // counted; the run goes on when the number is in.
    FLinkCount.Start(FStore.FavoritesPath(), [this](int Count) { AllLinksCounted(Count); });
}

void TCheckDispatcher::AllLinksCounted(int Count) {
    const auto counting = [](const TQueuedRun& Run) { return Run.All && Run.Counting; };
    if (std::none_of(FRuns.begin(), FRuns.end(), counting))
        return; // closed meanwhile
    // Copied: the listing tells the window, which may queue another run meanwhile.
    const TLinkFilter filter = std::find_if(FRuns.begin(), FRuns.end(), counting)->Filter;
    std::vector<int> positions;
    try {
        positions = filter ? LinksTaken(Count, filter) : EveryItem(Count);
    } catch (...) {
        ReportFailure(CurrentExceptionText());
    }
    // Found again: the queue is the dispatcher's, but the listing has told the window.
    const auto run = std::find_if(FRuns.begin(), FRuns.end(), counting);
    if (run != FRuns.end()) {
        run->Counting = false;
        run->Positions = std::move(positions);
    }
    HandOutChecks();
}

std::vector<int> TCheckDispatcher::EveryItem(int Count) {
    // Listed in full while the check-all mark is set, with no verdict put back.
    if (FStore.TreeMissesItems(Count))
        FStore.RefreshInFull();
    const int count = FStore.Items().Count();
    int links = 0;
    for (TMSTreeNode* node = FStore.Items().GetFirstNode(); node; node = node->GetNext())
        links += IsFolderNode(node) ? 0 : 1;
    AddToRun(links);
    std::vector<int> positions(static_cast<std::size_t>(count));
    std::iota(positions.begin(), positions.end(), 0);
    return positions;
}

std::vector<int> TCheckDispatcher::LinksTaken(int Count, const TLinkFilter& Filter) {
    // Listed without a fresh listing of the whole tree, which would take every verdict off the
    // links this run does not check.
    if (FStore.TreeMissesItems(Count))
        FStore.ListEveryFolder();
    std::vector<int> positions;
    int index = 0;
    for (TMSTreeNode* node = FStore.Items().GetFirstNode(); node; node = node->GetNext(), ++index)
        if (!IsFolderNode(node) && !IsPlaceholder(node) && Filter(FStore.ItemPath(node)))
            positions.push_back(index);
    AddToRun(static_cast<int>(positions.size()));
    return positions;
}

void TCheckDispatcher::HandOutChecks() {
    while (!FRuns.empty()) {
        try {
            if (!HandOut(FRuns.back()))
                return; // waits for a worker to end, or for the count
        } catch (...) {
            ReportFailure(CurrentExceptionText());
        }
        EndHandingOut();
    }
}

bool TCheckDispatcher::HandOut(TQueuedRun& Run) {
    if (Run.Counting)
        return false;
    while (!FClosed) {
        if (!Run.Waiting) {
            if (Run.Next == Run.Positions.size())
                return true;
            Run.Waiting = ReadCheck(Run.Positions[Run.Next++]);
            if (!Run.Waiting)
                continue;
            if (FStopRequested) {
                Run.Waiting.reset();
                return true;
            }
        }
        if (FActiveChecks >= kMaxWorkers)
            return false;
        const TPendingCheck check = std::move(*Run.Waiting);
        Run.Waiting.reset();
        StartWorker(check);
    }
    return true;
}

std::optional<TCheckDispatcher::TPendingCheck> TCheckDispatcher::ReadCheck(int Position) {
    TMSTreeNode* node = FStore.Items()[Position];
    // A link whose item path names another item: its address would be read from that item's
    // file and its verdict kept under that item's key. It ends as not checkable, on the tree
    // alone; its tooltip says why. After a stop it is left as it is.
    if (!UnkeepableLinkReason(FStore, node).empty()) {
        if (!FStopRequested) {
            node->SetImageIndex(imgLinkUnsupported);
            node->SetSelectedIndex(imgLinkUnsupported);
            CountVerdict(node, imgLinkUnsupported);
        }
        return std::nullopt;
    }
    if (PassOverExcluded(node))
        return std::nullopt;
    TShortcutAddress address = FStore.ReadAddress(node);
    if (address.Address.empty()) {
        // A link without an address has nothing to check: the run is one shorter.
        if (!IsFolderNode(node) && FProgress.Total > 0) {
            --FProgress.Total;
            ReportProgress(false);
        }
        return std::nullopt;
    }
    return TPendingCheck{std::move(address.Address), FStore.ItemPath(node), Position, address.Cut};
}

bool TCheckDispatcher::PassOverExcluded(TMSTreeNode* Node) {
    if (IsFolderNode(Node) || FCheckable(FStore.ItemPath(Node)))
        return false;
    Node->SetImageIndex(imgLinkUnsupported);
    Node->SetSelectedIndex(imgLinkUnsupported);
    // Not checked: the run is one shorter.
    if (FProgress.Total > 0) {
        --FProgress.Total;
        ReportProgress(false);
    }
    emit VerdictApplied(Node); // only redrawn: no verdict is counted
    return true;
}

void TCheckDispatcher::StartWorker(const TPendingCheck& Check) {
    ++FActiveChecks;
    try {
        TCheckWorker::Start(std::make_unique<TCheckWorker>(Check.Url, Check.Path, Check.Position,
                                                           FProbe, Check.AddressCut),
                            FRelay.Channel(), *FWorkers);
    } catch (...) {
        // No thread: the worker is gone and will never be counted out.
        --FActiveChecks;
        throw;
    }
}

void TCheckDispatcher::ReportFailure(const std::string& Error) {
    // Told from the event loop: the window shows a box that waits for the user, and no box may
    // wait inside a step of the queue.
    QMetaObject::invokeMethod(
        this, [this, Error] { emit HandingOutFailed(Error); }, Qt::QueuedConnection);
}

void TCheckDispatcher::EndHandingOut() {
    const bool all = FRuns.back().All;
    FRuns.pop_back();
    if (all)
        SetMarks(std::nullopt, false);
    else if (FActiveChecks == 0)
        SetMarks(false, std::nullopt);
    // No worker of the run is left running (none was started: no links, all excluded, a stop
    // before the first; or the last ended through an error): no end notice is to come that would
    // show the totals, so the run ends here as any run does. Told from the event loop, as the
    // end's box waits for the user and no box may wait inside a step of the queue.
    if (FActiveChecks == 0 && !FClosed)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FActiveChecks == 0 && FRuns.empty() && FRunOpen && !FClosed)
                    FinishRun();
            },
            Qt::QueuedConnection);
}

void TCheckDispatcher::Stop() {
    FStopRequested = true;
    if (FRunOpen && !FProgress.Stopped) {
        FProgress.Stopped = true;
        ReportProgress(true); // the status bar says at once that the stop was heard
    }
}

void TCheckDispatcher::AddToRun(int Links) {
    if (!FRunOpen) {
        FProgress = {};
        FRunOpen = true;
        // How sites answer missing pages is asked once per site in a run, not once per link.
        FProbe.MissingPages = std::make_shared<TMissingPageAnswers>();
    }
    // A new run after a stop carries on counting into the stopped one: it is no longer stopping.
    if (!FStopRequested)
        FProgress.Stopped = false;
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
        FProgress.Running = FActiveChecks;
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
    while (!FRuns.empty())
        EndHandingOut();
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
    HandOutChecks();
    if (FActiveChecks == 0)
        FinishRun();
    else if (FStopRequested)
        ReportProgress(false); // one running check fewer to wait for
}

void TCheckDispatcher::FinishRun() {
    // The totals stand in the status bar while the box is up; a run still handing out links
    // goes on counting into them.
    if (FRunOpen && !FCheckAllMark) {
        FProgress.Finished = true;
        ReportProgress(true);
        FRunOpen = false;
    }
    SetMarks(false, std::nullopt);
    emit RunEnded();
    // Last, since it waits for the user: nothing here is touched after it.
    FShowMessage("All links checked !!");
}
