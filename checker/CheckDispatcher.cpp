#include "checker/CheckDispatcher.h"

#include "checker/CheckWorker.h"
#include "checker/LookupShare.h"
#include "checker/ProbeReason.h"
#include "checker/VerdictStep.h"
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/VerdictTexts.h"
#include "platform/Errors.h"
#include "treeview/MSTreeNode.h"

#include <algorithm>
#include <ctime>
#include <numeric>
#include <utility>

TCheckDispatcher::TCheckDispatcher(TFavoritesStore& Store, TShowMessage ShowMessage,
                                   TProbeParams Probe, THostRules Hosts)
    : FStore(Store), FCheckable(CheckableLinks(Store)), FShowMessage(std::move(ShowMessage)),
      FProbe(std::move(Probe)), FHostRules(Hosts), FHosts(Hosts) {
    // A busy host is paced here, across its links, not by each check on its own.
    FProbe.BusyToCaller = true;
    FHostRules.ReadAhead = std::max<std::size_t>(1, FHostRules.ReadAhead);
    FReadTimer.setSingleShot(true);
    connect(&FReadTimer, &QTimer::timeout, this, [this] { HandOutChecks(); });
    FHostTimer.setSingleShot(true);
    connect(&FHostTimer, &QTimer::timeout, this, [this] {
        // Links waited for their host while no check ran: the run may end here, once they are
        // settled without a request.
        const bool waited = FHosts.Waiting() > 0 && FActiveChecks == 0;
        HandOutChecks();
        if (waited && !ChecksOut())
            FinishRun();
    });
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
    run.Rank = ++FNextRank;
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
    run.Rank = ++FNextRank;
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
    FReadTimer.stop();
    std::size_t read = 0;
    while (!FClosed) {
        try {
            StartWaitingChecks();
            // Read ahead whether workers are free or not: the queue can only give the hosts
            // with the most work left their places once it knows of their links.
            if (FHosts.Waiting() >= FHostRules.ReadAhead)
                break;
            // A few at a time, the rest from the event loop: on a slow disk the window answers
            // while a long stretch is read.
            if (read++ == kReadStep) {
                FReadTimer.start(0);
                break;
            }
            if (!ReadNext())
                break;
        } catch (...) {
            ReportFailure(CurrentExceptionText());
            if (FRuns.empty())
                break;
            EndHandingOut(); // the run that failed hands out no more
        }
    }
    WakeForWaitingHosts();
}

bool TCheckDispatcher::ReadNext() {
    for (std::size_t i = FRuns.size(); i-- > 0;) {
        TQueuedRun& run = FRuns[i];
        if (run.Counting)
            return false; // a later run waits for its count: the earlier ones wait with it
        if (FStopRequested)
            run.Next = run.Positions.size();
        if (run.Next < run.Positions.size()) {
            std::optional<TPendingCheck> check = ReadCheck(run.Positions[run.Next++]);
            if (check) {
                const std::uint64_t ticket = FNextTicket++;
                const TLinkHost host = check->AddressCut ? TLinkHost{} : LinkHostOf(check->Url);
                FTickets[ticket] = TTicketed{std::move(*check), run.Rank};
                FHosts.Add(ticket, host, run.Rank);
                SettleDeadHosts();
            }
            return true;
        }
        if (i + 1 == FRuns.size() && !RunHasWaiting(run.Rank)) {
            EndHandingOut();
            return true;
        }
    }
    return false;
}

bool TCheckDispatcher::RunHasWaiting(int Rank) const {
    return std::any_of(FTickets.begin(), FTickets.end(), [&](const auto& Entry) {
        return !Entry.second.Running && Entry.second.Rank == Rank;
    });
}

void TCheckDispatcher::StartWaitingChecks() {
    while (FActiveChecks < kMaxWorkers) {
        const auto start = FHosts.Next(THostQueue::TClock::now());
        if (!start)
            return;
        TTicketed& item = FTickets.at(start->Ticket);
        item.Running = true;
        StartWorker(start->Ticket, item.Check, start->SecondTry);
    }
}

void TCheckDispatcher::WakeForWaitingHosts() {
    FHostTimer.stop();
    if (FClosed || FActiveChecks >= kMaxWorkers)
        return;
    const auto now = THostQueue::TClock::now();
    const auto wake = FHosts.NextWake(now);
    if (!wake)
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake - now);
    FHostTimer.start(static_cast<int>(std::max<std::int64_t>(1, wait.count())));
}

void TCheckDispatcher::SettleDeadHosts() {
    for (const THostQueue::TSettled& settled : FHosts.TakeSettled()) {
        const auto item = FTickets.find(settled.Ticket);
        if (item == FTickets.end())
            continue;
        const TPendingCheck check = std::move(item->second.Check);
        FTickets.erase(item);
        TCheckReason reason;
        reason.Kind = settled.Kind == TReasonKind::rkNameNotFound
                          ? TReasonKind::rkHostNotFoundBefore
                          : TReasonKind::rkHostTimedOutBefore;
        reason.Detail = settled.FirstUrl;
        reason.CheckedAt = static_cast<std::int64_t>(std::time(nullptr));
        PutVerdict(check.Path, check.Position, settled.Image, reason);
    }
}

void TCheckDispatcher::Forget(const std::vector<std::uint64_t>& Tickets) {
    for (const std::uint64_t ticket : Tickets)
        FTickets.erase(ticket);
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

void TCheckDispatcher::StartWorker(std::uint64_t Ticket, const TPendingCheck& Check,
                                   bool SecondTry) {
    TProbeParams probe = FProbe;
    // A host that has not answered once gets one more try, not a whole connect time-out again.
    if (SecondTry)
        probe.ConnectTimeout = std::min(probe.ConnectTimeout, FHostRules.SecondTryConnect);
    ++FActiveChecks;
    try {
        TCheckWorker::Start(std::make_unique<TCheckWorker>(Check.Url, Check.Path, Check.Position,
                                                           std::move(probe), Check.AddressCut,
                                                           Ticket),
                            FRelay.Channel(), *FWorkers);
    } catch (...) {
        // No thread: the worker is gone and will never be counted out.
        --FActiveChecks;
        FHosts.Release(Ticket);
        FTickets.erase(Ticket);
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
    else if (!ChecksOut())
        SetMarks(false, std::nullopt);
    // No check of the run is left running or waiting (none was started: no links, all excluded,
    // a stop before the first; or the last ended through an error): no end notice is to come
    // that would show the totals, so the run ends here as any run does. Told from the event
    // loop, as the end's box waits for the user and no box may wait inside a step of the queue.
    if (!ChecksOut() && !FClosed)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!ChecksOut() && FRuns.empty() && FRunOpen && !FClosed)
                    FinishRun();
            },
            Qt::QueuedConnection);
}

void TCheckDispatcher::Stop() {
    FStopRequested = true;
    FHostTimer.stop();
    // Only an item that waits for a free worker still starts; one that waits for its host lets
    // the run end now.
    const bool onlyWaiting = FActiveChecks == 0 && FHosts.Waiting() > 0;
    Forget(FActiveChecks >= kMaxWorkers ? FHosts.DropAllButFirst() : FHosts.DropAll());
    // No check runs whose end would close the run: it ends from the event loop, as the end's
    // box waits for the user and no box may wait inside a command.
    if (onlyWaiting && !FClosed)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FClosed || ChecksOut())
                    return;
                HandOutChecks();
                if (!ChecksOut())
                    FinishRun();
            },
            Qt::QueuedConnection);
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
        // What a run learns of its hosts, and their names' addresses, hold for that run.
        if (!ChecksOut()) {
            FHosts = THostQueue(FHostRules);
            FProbe.Lookups = InitNetworking() ? TLookupShare::Create() : nullptr;
        }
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
    FHostTimer.stop();
    FReadTimer.stop();
    Forget(FHosts.DropAll());
    FRelay.Close();
    // Workers still waiting on a server give up now; none is left inside the network library
    // while the program ends, yet a worker that does not answer never holds the close for long.
    FWorkers->AbortAndJoin(kCloseJoinLimit);
}

void TCheckDispatcher::VerdictReady(const TCheckReport& Report) {
    const auto item = FTickets.find(Report.Ticket);
    if (item != FTickets.end()) {
        const THostQueue::TEndFacts facts = EndFactsOf(Report, item->second);
        if (FHosts.Ended(Report.Ticket, facts, THostQueue::TClock::now()) ==
            THostQueue::TAfter::CheckAgain) {
            // The host asked for a pause: the answer says nothing of the link, which is checked
            // again once the host is calm. After a stop it is put back unchecked instead.
            if (FStopRequested || FClosed) {
                item->second.Unapplied = true;
                return;
            }
            TTicketed again = item->second;
            again.Running = false;
            ++again.Rechecked;
            const std::uint64_t ticket = FNextTicket++;
            const TLinkHost host = LinkHostOf(again.Check.Url);
            FTickets[ticket] = std::move(again);
            FHosts.Add(ticket, host, FTickets[ticket].Rank, true);
            item->second.Unapplied = true;
            return;
        }
    }
    PutVerdict(Report.Path, Report.NodeIndex, Report.Image, Report.Reason);
    SettleDeadHosts();
}

void TCheckDispatcher::PutVerdict(const std::string& Path, std::int32_t NodeIndex, int Image,
                                  const TCheckReason& Reason) {
    TMSTreeNode* node = ApplyVerdict(FStore.Items(), FStore.CheckResults(), NodeIndex, Path, Image,
                                     [this](TMSTreeNode* Node) { return FStore.ItemPath(Node); });
    FStore.RecordCheck(Path, Image, Reason);
    CountVerdict(node, Image);
}

THostQueue::TEndFacts TCheckDispatcher::EndFactsOf(const TCheckReport& Report,
                                                   const TTicketed& Check) const {
    using TEnding = THostQueue::TEnding;
    THostQueue::TEndFacts facts;
    const TCheckReason& reason = Report.Reason;
    // After a redirection the answer may come from another host: the link's own host answered.
    const bool atTheHost = reason.Redirects() == 0;
    switch (reason.Kind) {
    case TReasonKind::rkConnectTimeout:
    case TReasonKind::rkNameNotFound:
        facts.Ending = atTheHost ? TEnding::Silent : TEnding::Answered;
        facts.Url = Check.Check.Url;
        facts.Kind = reason.Kind;
        facts.Image = Report.Image;
        break;
    case TReasonKind::rkWebStatus:
        if (atTheHost &&
            (reason.Status == 429 || (reason.Status == 503 && !Report.RetryAfter.empty()))) {
            facts.Ending = TEnding::Busy;
            // Capped there, and FProbe.RetryWait when it names no wait that can be read.
            facts.Pause = RetryDelay(Report.RetryAfter, FProbe.RetryWait, std::time(nullptr));
            facts.Rechecked = Check.Rechecked;
        }
        break;
    case TReasonKind::rkUnknown:
    case TReasonKind::rkBadAddress:
    case TReasonKind::rkOtherFailure:
    case TReasonKind::rkAddressCut:
        facts.Ending = TEnding::Unknown;
        break;
    default:
        break;
    }
    return facts;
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
    const auto item = FTickets.find(Report.Ticket);
    const bool unapplied = item != FTickets.end() && item->second.Unapplied;
    if (item != FTickets.end())
        FTickets.erase(item);
    FHosts.Release(Report.Ticket);
    if (Report.Image < 0 || (unapplied && (FStopRequested || FClosed)))
        ClearCheckingMark(FStore.Items(), Report.NodeIndex, Report.Path,
                          [this](TMSTreeNode* Node) { return FStore.ItemPath(Node); });
    --FActiveChecks;
    HandOutChecks();
    if (!ChecksOut())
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
