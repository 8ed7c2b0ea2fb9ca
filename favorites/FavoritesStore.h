#pragma once

// The Favorites store: the folder the tree shows, the tree's top node for it, the verdicts
// remembered for its links with their reasons and history, the items the user chose not to have
// checked, and the data files that keep all of it from one run to the next. Everything that needs
// them at once asks the store: the item path and address of a node, counting the folder, listing it
// into the tree, the data files at the start, and the close. The store lists into the tree's nodes
// itself; the tree control shows each change as the nodes tell it, so no listing passes through the
// window.

#include "core/CheckReasons.h"
#include "core/CheckResults.h"
#include "core/Exclusions.h"
#include "core/LinkHistory.h"
#include "favorites/ItemCommands.h"
#include "favorites/ItemCounter.h"
#include "favorites/TreeLoader.h"
#include "treeview/MSTreeNode.h"

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The data files, in the store's data folder: the tree as it was at the close, so that the next
// start shows it at once; the remembered verdicts; and files of our own: why each verdict was
// given (see datafiles/ReasonsFile.h), what the checks of each link gave over time (see
// datafiles/HistoryFile.h) and the items the user chose not to have checked (see
// datafiles/ExclusionsFile.h).
inline constexpr const char* SnapshotFileName = "mosswick_sv.txt";
inline constexpr const char* StatusFileName = "mosswick_st.txt";
inline constexpr const char* ReasonsFileName = "mosswick_rs.txt";
inline constexpr const char* HistoryFileName = "mosswick_hs.txt";
inline constexpr const char* ExclusionsFileName = "mosswick_ex.txt";
enum class TDataFile { Snapshot, Status, Reasons, History, Exclusions };
inline constexpr std::size_t kDataFileCount = 5;

// What the link checks are doing; the listing rules depend on it.
struct TCheckActivity {
    bool CheckingAll = false;      // a check of all links is handing out links
    bool CheckingSelected = false; // a check of selected links is running
};

class TFavoritesStore : public QObject {
    Q_OBJECT

public:
    // Items is the tree the store lists into; it must outlive the store. DataFolder holds the
    // data files; empty, they go to the working folder (never to the root of the file system).
    explicit TFavoritesStore(TMSTreeNodes& Items, std::string DataFolder = {});
    ~TFavoritesStore() override;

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
    // The same, telling too whether the file held a longer address that the read cut.
    TShortcutAddress ReadAddress(const TMSTreeNode* Node) const;

    // How many links lie below the Favorites folder, at any depth.
    int CountItems() const;
    // The same count on a worker thread, for the window, which must not wait for a large folder.
    TItemCounter& Counter() { return *FCounter; }
    // True when the folder holds more links (Count, from a count) than the tree has items: a
    // listing is incomplete.
    // Also true while any folder of the tree is still unlisted: its links are not in the tree,
    // however the numbers compare.
    bool TreeMissesItems(int Count) const;

    // Whoever runs the link checks tells the store here how to learn what they are doing.
    // Without it, no check ever runs.
    void SetCheckActivity(std::function<TCheckActivity()> Activity);

    // ---- Listing the folder into the tree ----
    // Lists the top level anew (see RefreshTree; every level while a check of all links hands
    // out links), selects the new top node and opens it. Returns the top node.
    TMSTreeNode* Refresh();
    // Lists every level anew, as a check of all links needs it: no folder is left unlisted, and
    // no verdict is put back (the run brings new ones). Returns the top node.
    TMSTreeNode* RefreshInFull();
    // The user expands Node: a folder not listed yet is listed, and the remembered verdicts go
    // back (see ListOnExpanding). The tree control opens the node itself.
    void ListOnExpanding(TMSTreeNode* Node);
    // When the remembered verdicts go back after a folder is opened: at once, or, for a caller
    // that opens many folders in a row, once at the end through PutBackVerdicts.
    enum class TPutBack { Now, Later };
    // Lists Node as ListOnExpanding does and shows it open, with no expanding event.
    void OpenFolder(TMSTreeNode* Node, TPutBack PutBack = TPutBack::Now);
    // The remembered verdicts back on every link (see PutBackAfterExpanding).
    void PutBackVerdicts();
    // "Expand node full" over Node: every folder below it listed and open, each folder on disk
    // once (see OpenFoldersBelow), with KeepAnswering called on the way. The verdicts go back
    // once at the end rather than after every folder, so that the walk stays linear in the
    // nodes it opens.
    void ExpandFull(TMSTreeNode* Node, const std::function<void()>& KeepAnswering = {});
    // Lists every folder of the tree that is not listed yet, each folder on disk once, and
    // leaves it closed; then the remembered verdicts go back on every link.
    void ListEveryFolder();
    // The same when some folder is not listed yet. A tree listed in full is left alone: listing
    // puts every remembered verdict back, which would undo the marks of a check of all links
    // under way (its links not reached yet show "not tested").
    void ListUnlistedFolders();
    // The same below each of Folders, the verdicts put back once after the last.
    void ListFoldersBelow(const std::vector<TMSTreeNode*>& Folders);
    // Opens, from the top down, every closed folder above each of Nodes, so that they all show.
    void OpenFoldersAbove(const std::vector<TMSTreeNode*>& Nodes);
    // An entry Name just made in the Favorites folder's top level, added among the top node's
    // children where a listing shows it; nil when the top level is not listed yet (its
    // listing will show it) or nothing of that name is there. Name holds no wildcard (*, ?, [).
    TMSTreeNode* ListNewTopEntry(const std::string& Name);

    // ---- The data files ----
    // Moves the data files to Folder, before the start reads any of them: a run on a folder
    // other than the usual one keeps files of its own.
    void SetDataFolder(std::string Folder) { FDataFolder = std::move(Folder); }
    // Where File is kept.
    std::string DataFilePath(TDataFile File) const;
    // Runs one step of the start or the close; the window shows what a step throws and goes on.
    using TStepRunner = std::function<void(const std::function<void()>& Step)>;
    // The start. Removes what a close cut short left behind, then shows the snapshot of the last
    // close with the remembered verdicts, reasons and history (true), or, without a snapshot, the
    // folder's top level (false); either way with the exclusions, read first so that the first
    // listing shows them. A snapshot or status file that cannot be read throws, and the start
    // ends there; a file of our own that cannot be read is reported through RunStep and left out.
    bool Start(const TStepRunner& RunStep);
    // Replaces the tree by the snapshot's, selects its top node and opens it; false when there
    // is no snapshot.
    bool LoadSnapshot();
    // Writes the tree to the snapshot file now.
    void SaveSnapshot();
    // Adds the status file's verdicts to the remembered ones (those already known win).
    void LoadStatus();
    // Adds the reasons file's reasons to the known ones; a bad file adds nothing and throws.
    // Links the status file and the snapshot keep as broken show as blocked again when their
    // reason says the site refused the check.
    void LoadReasons();
    // The same for the history file and the exclusions file.
    void LoadHistory();
    void LoadExclusions();
    // A data file that fails to load is remembered: the close keeps it as "<name>.bad" (see
    // KeepAsBad) before it writes the new one, so that no bytes the program could not read are
    // lost to it.

    // Writes the data files, each step through RunStep on its own, so that a file that cannot be
    // written does not keep the others from being written. A data file that the start did not
    // read is read first, so that what it remembers joins this run's (which wins) instead of
    // being written over. The verdicts of links whose file is gone are dropped before the status
    // file is written, the reasons and the history of verdicts no longer remembered before their
    // files are, and the exclusions of items no longer there before theirs is. A data file that
    // could not be read is kept as "<name>.bad" first; when that fails, the file is not written.
    void Close(const TStepRunner& RunStep);

signals:
    // The tree was listed anew from its top (Refresh, RefreshInFull).
    void ListedAnew();

private:
    // What the store knows of a data file.
    struct TDataFileState {
        bool Read = false;       // tried at the start (or since): its content is in memory
        bool Unreadable = false; // the try failed; the close keeps the file as "<name>.bad"
    };
    struct TDataFileSteps;
    static const std::array<TDataFileSteps, kDataFileCount> DataFileTable;

    // Gives the verdicts and the shown links the blocked image their reasons call for.
    void ShowBlockedAgain();
    TCheckActivity Activity() const;
    TTreeLoadContext LoadContext(bool StartingUp = false) const;
    TMSTreeNode* Relist(const TTreeLoadContext& Context);
    void OpenTop(const TTreeLoadContext& Context);
    void OpenFolder(TMSTreeNode* Node, const TTreeLoadContext& Context, TPutBack PutBack);
    bool ReadSnapshot(const TTreeLoadContext& Context);
    // Runs Read over File; a failure marks the file unreadable and goes on up.
    void ReadDataFile(TDataFile File, const std::function<void(const std::string& Path)>& Read);
    TDataFileState& State(TDataFile File) { return FDataFiles[static_cast<std::size_t>(File)]; }
    // The close's steps for one data file.
    void CloseDataFile(const TDataFileSteps& File, const TStepRunner& RunStep);

    TMSTreeNodes& FItems;
    std::string FDataFolder;
    std::string FFavoritesPath;
    TMSTreeNode* FRootNode = nullptr;
    TCheckResults FCheckResults;
    TCheckReasons FCheckReasons;
    TLinkHistory FHistory;
    TExclusions FExclusions;
    std::unique_ptr<TItemCounter> FCounter = std::make_unique<TItemCounter>();
    std::function<TCheckActivity()> FActivity;
    std::array<TDataFileState, kDataFileCount> FDataFiles{};
};
