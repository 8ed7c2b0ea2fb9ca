#pragma once

// The Favorites store: the folder the tree shows, the tree's top node for it, the verdicts
// remembered for its links, with their reasons and history, and the items the user chose not to
// have checked. Everything that needs them at once asks the store: the item path and address of
// a node, counting the folder, listing it into the tree, the data files at the start, and the
// close.

#include "core/CheckReasons.h"
#include "core/CheckResults.h"
#include "core/Exclusions.h"
#include "core/LinkHistory.h"
#include "favorites/ItemCommands.h"
#include "favorites/ItemCounter.h"
#include "favorites/TreeLoader.h"
#include "treeview/MSTreeNode.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// What the tree is doing while a listing runs; the listing's rules depend on it.
struct TListingState {
    bool StartingUp = false;
    bool CheckAllMarked = false;      // a check of all links is handing out links
    bool CheckSelectedMarked = false; // a check of selected links is running
};

class TFavoritesStore {
public:
    // Items is the tree the store lists into; it must outlive the store.
    explicit TFavoritesStore(TMSTreeNodes& Items);
    TFavoritesStore(const TFavoritesStore&) = delete;
    TFavoritesStore& operator=(const TFavoritesStore&) = delete;

    const std::string& FavoritesPath() const { return FFavoritesPath; }
    void SetFavoritesPath(std::string Path) { FFavoritesPath = std::move(Path); }
    // The tree's top node for the Favorites folder; nil until a listing or a snapshot made it.
    TMSTreeNode* RootNode() const { return FRootNode; }
    TMSTreeNodes& Items() const { return FItems; }
    TCheckResults& CheckResults() { return FCheckResults; }
    const TCheckResults& CheckResults() const { return FCheckResults; }
    // Why each remembered verdict was given, under the same keys.
    TCheckReasons& CheckReasons() { return FCheckReasons; }
    const TCheckReasons& CheckReasons() const { return FCheckReasons; }
    // What the checks of each link gave over time, under the same keys.
    TLinkHistory& History() { return FHistory; }
    const TLinkHistory& History() const { return FHistory; }
    // The links and folders the user chose not to have checked.
    TExclusions& Exclusions() { return FExclusions; }
    const TExclusions& Exclusions() const { return FExclusions; }

    // The view the on-disk commands work through.
    TFavoritesScope Scope() {
        return {FFavoritesPath, FRootNode, FCheckResults, &FCheckReasons, &FHistory, &FExclusions};
    }

    // A check's verdict Image went on the link at ItemPath: its reason is kept, and its history
    // counts the check.
    void RecordCheck(const std::string& ItemPath, int Image, const TCheckReason& Reason);
    // The verdict the tree shows for the link at ItemPath: "not checkable" when the user chose
    // not to have it checked, else the remembered one, if any.
    std::optional<std::int32_t> ShownVerdict(std::string_view ItemPath) const;

    // The item path of Node under its own text: the key of its remembered verdict.
    std::string ItemPath(const TMSTreeNode* Node) const;
    // The address in Node's shortcut file; empty for a folder, the root, a missing file.
    std::string ReadURL(const TMSTreeNode* Node) const;

    // How many links lie below the Favorites folder, at any depth.
    int CountItems() const;
    // The same count on a worker thread, for the window, which must not wait for a large folder.
    TItemCounter& Counter() { return *FCounter; }
    // True when the folder holds more links (Count, from a count) than the tree has items: a
    // listing is incomplete.
    // Also true while any folder of the tree is still unlisted: its links are not in the tree,
    // however the numbers compare.
    bool TreeMissesItems(int Count) const;

    // Lists the top level of the folder anew (see RefreshTree) and returns the new top node.
    TMSTreeNode* Refresh(const TListingState& State);
    // An entry Name just made in the Favorites folder's top level, added at the end of the top
    // node's children as a listing shows it; nil when the top level is not listed yet (its
    // listing will show it) or nothing of that name is there. Name holds no wildcard (*, ?, [).
    TMSTreeNode* ListNewTopEntry(const std::string& Name);
    // The tree is about to expand Node (see ListOnExpanding).
    void ListOnExpanding(TMSTreeNode* Node, const TListingState& State);
    // "Expand node full" over Node (see ExpandFull in UrlEditing.h); CurrentState tells what the
    // tree is doing, asked at the start and the end, since the window answers on the way. The
    // remembered results go back once at the end rather than after every folder, so that the
    // whole run stays linear in the nodes it opens.
    void ExpandFull(TMSTreeNode* Node, const std::function<void()>& KeepAnswering,
                    const std::function<TListingState()>& CurrentState);
    // Runs Work, in which the tree lists many folders through ListOnExpanding, with the
    // remembered results put back once at the end rather than after every folder (see
    // ExpandFull). CurrentState is asked at the end. Within a run of its own, Work just runs.
    void ListingManyFolders(const std::function<void()>& Work,
                            const std::function<TListingState()>& CurrentState);
    // Replaces the tree by the snapshot file's; false when there is no such file.
    bool LoadSnapshot(const std::string& FileName);
    // Adds the status file's verdicts to the remembered ones (those already known win).
    void LoadStatus(const std::string& FileName);
    // Adds the reasons file's reasons to the known ones; a bad file adds nothing and throws.
    // Links the status file and the snapshot keep as broken show as blocked again when their
    // reason says the site refused the check.
    void LoadReasons(const std::string& FileName);
    // The same for the history file and the exclusions file.
    void LoadHistory(const std::string& FileName);
    void LoadExclusions(const std::string& FileName);
    // A data file that fails to load is remembered: the close keeps it as "<name>.bad" (see
    // KeepAsBad) before it writes the new one, so that no bytes the program could not read are
    // lost to it.

    // The data files the close writes, and whether the start read the status file: when it did
    // not, the verdicts of the file join this run's (which win) instead of being written over.
    // So do the entries of a file of our own that this run has not read.
    struct TCloseFiles {
        std::string Snapshot;
        std::string Status;
        bool StatusFileRead = false;
        std::string Reasons;      // empty: no reasons file is written
        std::string History{};    // empty: no history file is written
        std::string Exclusions{}; // empty: no exclusions file is written
    };
    // Runs one step of the close; the window shows what a step throws and goes on.
    using TStepRunner = std::function<void(const std::function<void()>& Step)>;
    // Writes the data files, each through RunStep on its own, so that a file that cannot be
    // written does not keep the others from being written. The verdicts of links whose file is
    // gone are dropped before the status file is written, the reasons and the history of
    // verdicts no longer remembered before their files are, and the exclusions of items no
    // longer there before theirs is. A data file that could not be read is kept as
    // "<name>.bad" first; when that fails, the file is not written.
    void Close(const TCloseFiles& Files, const TStepRunner& RunStep);

private:
    // Gives the verdicts and the shown links the blocked image their reasons call for.
    void ShowBlockedAgain();
    TTreeLoadContext LoadContext(const TListingState& State) const;
    // Runs Read over the data file FileName; a failure marks the file unreadable and goes on.
    void ReadDataFile(const std::string& FileName, const std::function<void()>& Read);
    // A data file is there and has not failed to load before.
    bool IsReadable(const std::string& FileName) const;
    void KeepUnreadable(const std::string& FileName);
    // The two steps of the close for a file of our own: a file this run has not read joins what
    // is known (Load), then PruneAndSave writes it.
    void CloseOwnFile(const std::string& FileName, const std::function<void()>& Load,
                      const std::function<void()>& PruneAndSave, const TStepRunner& RunStep);

    TMSTreeNodes& FItems;
    std::string FFavoritesPath;
    TMSTreeNode* FRootNode = nullptr;
    TCheckResults FCheckResults;
    std::unique_ptr<TItemCounter> FCounter = std::make_unique<TItemCounter>();
    bool FExpandingFull = false;
    bool FPutBackOwed = false;
    std::set<std::string> FUnreadableFiles;
    std::set<std::string> FReadFiles;
    TCheckReasons FCheckReasons;
    TLinkHistory FHistory;
    TExclusions FExclusions;
};
