#pragma once

// Turns the check commands (the selection, all links, the two re-checks) into link check
// workers: one worker per item that has an address and that the user has not excluded, never
// more than six at a time, each counted out when it ends. Everything here runs
// on the main thread. A command puts its items in a queue and returns; a worker reaches the
// dispatcher only through its hand-overs (VerdictReady and WorkerEnded below), and each end
// notice starts the next item that waits. No event loop runs inside the dispatcher, so no
// handler of the window ever runs inside one of its steps.
//
// The queue keeps the order of the commands as the user gave them: the items of a run are read
// in their order, and a run begun while another still hands out items goes first, the earlier one
// carrying on where it stood once the later one has handed out its last.
//
// Items are read ahead of the checks (THostRules::ReadAhead of them) and wait per host (see
// THostQueue) for a free worker their host may take: one host never holds more than a few checks
// while other hosts' links wait, the host with the most work left is kept busy, a host that does
// not answer is paid for once, and a busy host is paused and then taken at its pace.
//
// The dispatcher alone holds the state of the check runs (ActiveChecks, StopRequested and the
// two busy marks). It asks the Favorites store for each item's address and item path, puts each
// verdict on the tree and into the store's check results, and tells the window by signals.

#include "checker/CheckProgress.h"
#include "checker/CheckRelay.h"
#include "checker/HostQueue.h"
#include "checker/LinkProbe.h"
#include "checker/WorkerGroup.h"
#include "favorites/ItemCounter.h"
#include "favorites/Rechecks.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TFavoritesStore;
class TMSTreeNode;

// Said when a check of selected links is asked for while one still runs, and when a re-check is
// asked for while any run goes on.
inline constexpr const char* MsgStillChecking = "Still checking links... Please wait.";

class TCheckDispatcher : public QObject, public TCheckSink {
    Q_OBJECT

public:
    static constexpr int kMaxWorkers = 6;
    // How long the close waits for workers to leave the network library.
    static constexpr std::chrono::milliseconds kCloseJoinLimit{1000};
    // The progress line changes at most this often, however fast verdicts come.
    static constexpr std::chrono::milliseconds kProgressInterval{100};
    // Items read in one step of the queue at most; more are read from the event loop.
    static constexpr std::size_t kReadStep = 64;

    // A plain message box, waiting for the user.
    using TShowMessage = std::function<void(const std::string& Text)>;

    // Made on the main thread; Store must outlive it, and learns from it what the checks are
    // doing. Probe says how each link is tested, Hosts how the checks share out over hosts.
    TCheckDispatcher(TFavoritesStore& Store, TShowMessage ShowMessage, TProbeParams Probe = {},
                     THostRules Hosts = {});
    ~TCheckDispatcher() override;
    TCheckDispatcher(const TCheckDispatcher&) = delete;
    TCheckDispatcher& operator=(const TCheckDispatcher&) = delete;

    // "&Check link(s)": the selected items, in the order they were selected.
    void CheckSelected(const std::vector<TMSTreeNode*>& Selections);
    // "Chec&k all links": every item, read in document order. The folder is counted first, on a
    // thread of its own, and when the tree misses links it is listed anew in full.
    void CheckAll();
    // "Check stale links", "Check broken links again": the links of the whole tree that Filter
    // takes, in document order, with the progress and the totals of a check of all links; the
    // folders are counted and listed as for one. Refused with MsgStillChecking while any run
    // goes on (hands out links or waits for a check). A run that finds nothing to check ends at
    // once with its totals.
    void CheckAgain(TLinkFilter Filter);
    // "&Stop checking": no further items are handed out; running workers finish and report.
    // An item that has been read and waits for a free worker still starts; items that wait
    // only for their host are let go.
    void Stop();
    // The window closes: stop, drop every report still to come, tell the running workers to
    // give up and wait a moment (kCloseJoinLimit at most) for them to end.
    void Close();

    // Hand-overs of the workers (main thread).
    void VerdictReady(const TCheckReport& Report) override;
    void WorkerEnded(const TCheckReport& Report) override;

    int ActiveChecks() const { return FActiveChecks; }
    bool StopRequested() const { return FStopRequested; }
    bool CheckLinkMarked() const { return FCheckLinkMark; }
    bool CheckAllMarked() const { return FCheckAllMark; }
    // Worker threads that have not ended yet, reported or not.
    int RunningWorkers() const { return FWorkers->Running(); }
    // The run under way, or the last one.
    const TCheckProgress& Progress() const { return FProgress; }

signals:
    // A verdict went on Node (nil when the link is not shown) and into the check results.
    void VerdictApplied(TMSTreeNode* Node);
    // A busy mark changed: the window shows them as the check marks of its entries.
    void MarksChanged(bool CheckLinkMarked, bool CheckAllMarked);
    // The last running check was counted out and the marks are cleared; "All links checked !!"
    // is shown right after.
    void RunEnded();
    // How far the run has got (at most every kProgressInterval), and its totals once the last
    // running check was counted out (at once, before "All links checked !!").
    void ProgressChanged(const TCheckProgress& Progress);
    // A command's items could not all be handed out (an item was gone from the tree, no thread
    // could be made): that command hands out no more. Error is the text for the user. Sent from
    // the event loop, after the step that failed.
    void HandingOutFailed(const std::string& Error);

private:
    // An item that has been read and waits for a free worker.
    struct TPendingCheck {
        std::string Url;
        std::string Path;
        int Position;
        bool AddressCut; // the shortcut holds a longer address than Url (see TShortcutAddress)
    };
    // What one command still has to hand out.
    struct TQueuedRun {
        int Rank = 0;          // a later run's links go first
        bool All = false;      // "Chec&k all links"; else "&Check link(s)"
        bool Counting = false; // all links: the count of the folder is not in yet
        TLinkFilter Filter;    // all links: only those it takes (a re-check); none: every link
        std::vector<int> Positions;
        std::size_t Next = 0;
    };
    // A check read from a run: waiting in the host queue, or running, under its ticket.
    struct TTicketed {
        TPendingCheck Check;
        int Rank = 0;
        int Rechecked = 0; // checked again after busy answers this often
        bool Running = false;
        bool Unapplied = false; // its verdict was not applied: the link is put back at its end
    };

    void AllLinksCounted(int Count);
    // Every item of the tree, listed in full first when it misses links (Count, from a count of
    // the folder), counted into the run.
    std::vector<int> EveryItem(int Count);
    // The links of the tree Filter takes, counted into the run; the folders not listed yet are
    // listed first, and the remembered verdicts stay on the links the run leaves alone.
    std::vector<int> LinksTaken(int Count, const TLinkFilter& Filter);
    // Starts a run over the whole tree, the folder counted first.
    void QueueWholeTree(TLinkFilter Filter);
    // Links the user chose not to have checked are passed over, showing their mark.
    bool PassOverExcluded(TMSTreeNode* Node);
    // Reads what the queued runs have to hand out ahead into the host queue (kReadStep items in
    // one step, the rest from the event loop) and starts the checks their hosts may take.
    void HandOutChecks();
    // Reads one more item of the newest run that has one into the host queue, or lets a run that
    // has handed out its last go; false when nothing can be read now.
    bool ReadNext();
    // Starts the waiting checks whose hosts may take them, while workers are free.
    void StartWaitingChecks();
    // Gives the links of hosts found dead their verdict, without a request.
    void SettleDeadHosts();
    // Has the host timer wake the queue when a paused or paced host may go on.
    void WakeForWaitingHosts();
    // Checks running, waiting for their host, or still to be read by a step of the queue to
    // come: the run is not over while one is.
    bool ChecksOut() const {
        return FActiveChecks > 0 || FHosts.Waiting() > 0 || FReadTimer.isActive();
    }
    // The items of the run of Rank still waiting in the host queue.
    bool RunHasWaiting(int Rank) const;
    void Forget(const std::vector<std::uint64_t>& Tickets);
    // What a verdict tells the host queue about the link's host.
    THostQueue::TEndFacts EndFactsOf(const TCheckReport& Report, const TTicketed& Check) const;
    // Puts a verdict on the item and into the store's check results, and counts it.
    void PutVerdict(const std::string& Path, std::int32_t NodeIndex, int Image,
                    const TCheckReason& Reason);
    // The check of the item at Position, or nothing when it has no address.
    std::optional<TPendingCheck> ReadCheck(int Position);
    void StartWorker(std::uint64_t Ticket, const TPendingCheck& Check, bool SecondTry);
    void ReportFailure(const std::string& Error);
    // The newest run has handed out its last item (or ended early): it leaves the queue.
    void EndHandingOut();
    // The last running check was counted out.
    void FinishRun();
    void SetMarks(std::optional<bool> CheckLink, std::optional<bool> CheckAll);
    // A run starts, or joins the one under way; Links more links are to be checked.
    void AddToRun(int Links);
    // A verdict went on Node (nil when not shown): counted into the run, and told.
    void CountVerdict(TMSTreeNode* Node, int Image);
    void ReportProgress(bool AtOnce);

    TFavoritesStore& FStore;
    // The links no run passes over: those the user has not excluded.
    TLinkFilter FCheckable;
    TShowMessage FShowMessage;
    TProbeParams FProbe;
    THostRules FHostRules;

    int FActiveChecks = 0;
    bool FStopRequested = false;
    bool FCheckLinkMark = false;
    bool FCheckAllMark = false;
    bool FClosed = false;
    // The runs still handing out items; the newest, last, goes first.
    std::vector<TQueuedRun> FRuns;
    TItemCounter FLinkCount;
    // The checks read and not yet ended, by ticket, and the hosts they wait for.
    std::map<std::uint64_t, TTicketed> FTickets;
    THostQueue FHosts;
    std::uint64_t FNextTicket = 1;
    int FNextRank = 0;
    QTimer FHostTimer;
    QTimer FReadTimer; // reads on when a step has read its kReadStep

    TCheckProgress FProgress;
    bool FRunOpen = false;
    QElapsedTimer FSinceProgress;
    QTimer FProgressTimer;

    std::shared_ptr<TWorkerGroup> FWorkers = TWorkerGroup::Create();
    TCheckRelay FRelay{*this};
};
