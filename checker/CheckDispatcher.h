#pragma once

// Turns the two check commands into link check workers: one worker per item that has an
// address, never more than six at a time, each counted out when it ends. Everything here runs
// on the main thread; workers reach it only through their hand-overs (UpdateNode and
// DownThreadDone below), which the main thread runs while it serves events, including inside
// the dispatcher's own wait for a free worker.
//
// The dispatcher holds the state the check commands share (ActiveChecks, StopRequested,
// WorkerSlots, LastSlot and the two busy marks); the main window routes its handlers here and
// shows the marks on its menu entries.

#include "checker/CheckRelay.h"
#include "checker/VerdictStep.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCheckResults;
class TMSTreeNode;
class TMSTreeNodes;

// What the dispatcher needs of the window and the Favorites store.
struct TCheckHooks {
    // The address in the node's shortcut file (ReadURL); empty when there is nothing to check.
    std::function<std::string(TMSTreeNode*)> ReadUrl;
    // The node's item path (NodePath with the node's text).
    TItemPathFn ItemPath;
    // A plain message box.
    std::function<void(const std::string&)> ShowMessage;
    // A busy mark changed: the window shows them as the check marks of "&Check link(s)" and
    // "Chec&k all links".
    std::function<void()> MarksChanged;
    // The tree control repaints.
    std::function<void()> Repaint;
};

class TCheckDispatcher : public TCheckSink {
public:
    static constexpr int kMaxWorkers = 6;

    // Made on the main thread; Items and Results must outlive it.
    TCheckDispatcher(TMSTreeNodes& Items, TCheckResults& Results, TCheckHooks Hooks);
    ~TCheckDispatcher() override;
    TCheckDispatcher(const TCheckDispatcher&) = delete;
    TCheckDispatcher& operator=(const TCheckDispatcher&) = delete;

    // "&Check link(s)": the selected items, in the order they were selected.
    void CheckSelected(const std::vector<TMSTreeNode*>& Selections);
    // "Chec&k all links": every item in document order. EnsureListed is run first, with the
    // mark already set, so that the window can count the Favorites folder and reload the tree
    // in full when items are missing.
    void CheckAll(const std::function<void()>& EnsureListed);
    // "&Stop checking": no further items are handed out; running workers finish and report.
    void Stop();
    // The window closes: stop, and drop every report still to come. Workers are not waited for.
    void Close();

    // Hand-overs of the workers (main thread).
    void UpdateNode(const TCheckReport& Report) override;
    void DownThreadDone(const TCheckReport& Report) override;

    int ActiveChecks() const { return FActiveChecks; }
    bool StopRequested() const { return FStopRequested; }
    bool CheckLinkMarked() const { return FCheckLinkMark; }
    bool CheckAllMarked() const { return FCheckAllMark; }
    int LastSlot() const { return FLastSlot; }
    // The worker that holds a slot (1..6), 0 when the slot is empty.
    std::uint64_t WorkerInSlot(int Slot) const { return FWorkerSlots.at(Slot - 1); }

    // Shorter time-outs for the workers (tests only).
    void SetWorkerTimeouts(std::chrono::milliseconds Connect, std::chrono::milliseconds Total);

private:
    enum class TStep { Next, EndRun };
    TStep DispatchStep(TMSTreeNode* Node, int Position);
    int ChooseSlot() const;
    void SetMarks(std::optional<bool> CheckLink, std::optional<bool> CheckAll);

    TMSTreeNodes& FItems;
    TCheckResults& FResults;
    TCheckHooks FHooks;
    std::string FAgent;

    int FActiveChecks = 0;
    bool FStopRequested = false;
    std::array<std::uint64_t, kMaxWorkers> FWorkerSlots{};
    int FLastSlot = 0;
    bool FCheckLinkMark = false;
    bool FCheckAllMark = false;
    bool FClosed = false;
    std::optional<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>> FTimeouts;

    // Cleared when the dispatcher goes, so that a wait it was in never touches it again.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    TCheckRelay FRelay{*this};
};
