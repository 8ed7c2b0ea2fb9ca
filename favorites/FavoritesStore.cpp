#include "favorites/FavoritesStore.h"

#include "core/LinkImage.h"
#include "datafiles/ExclusionsFile.h"
#include "datafiles/HistoryFile.h"
#include "datafiles/ReasonsFile.h"
#include "datafiles/StatusFile.h"
#include "datafiles/TreeSnapshot.h"
#include "favorites/NodePaths.h"
#include "favorites/ResultsPruning.h"
#include "favorites/UrlEditing.h"
#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"

#include <ctime>
#include <map>
#include <utility>

TFavoritesStore::TFavoritesStore(TMSTreeNodes& Items) : FItems(Items) {}

std::string TFavoritesStore::ItemPath(const TMSTreeNode* Node) const {
    return NodePath(Node, Node->Text(), FRootNode);
}

std::string TFavoritesStore::ReadURL(const TMSTreeNode* Node) const {
    return ::ReadURL(Node, FFavoritesPath, FRootNode);
}

void TFavoritesStore::RecordCheck(const std::string& ItemPath, int Image,
                                  const TCheckReason& Reason) {
    FCheckReasons.Record(ItemPath, Reason);
    if (const auto outcome = OutcomeOfVerdict(Image, &Reason))
        FHistory.RecordCheck(ItemPath, *outcome,
                             Reason.CheckedAt > 0 ? Reason.CheckedAt : std::time(nullptr));
}

std::optional<std::int32_t> TFavoritesStore::ShownVerdict(std::string_view ItemPath) const {
    return ::ShownVerdict(FCheckResults, &FExclusions, ItemPath);
}

int TFavoritesStore::CountItems() const {
    return ::CountItems(FFavoritesPath);
}

TTreeLoadContext TFavoritesStore::LoadContext(const TListingState& State) const {
    TTreeLoadContext context;
    context.FavoritesPath = FFavoritesPath;
    context.RootNode = FRootNode;
    context.StartingUp = State.StartingUp;
    context.CheckAllMarked = State.CheckAllMarked;
    context.CheckSelectedMarked = State.CheckSelectedMarked;
    context.LookUp = [this](const std::string& ItemPath) { return ShownVerdict(ItemPath); };
    return context;
}

bool TFavoritesStore::TreeMissesItems(int Count) const {
    if (Count > FItems.Count())
        return true;
    for (const TMSTreeNode* node = FItems.GetFirstNode(); node; node = node->GetNext())
        if (IsPlaceholder(node))
            return true;
    return false;
}

TMSTreeNode* TFavoritesStore::Refresh(const TListingState& State) {
    return RefreshTree(FItems, LoadContext(State), FRootNode);
}

TMSTreeNode* TFavoritesStore::ListNewTopEntry(const std::string& Name) {
    if (!FRootNode || IsPlaceholder(FRootNode->GetFirstChild()) ||
        Name.find_first_of("*?[\\") != std::string::npos)
        return nullptr;
    TMSTreeNode* last = FRootNode->GetLastChild();
    ScanFolder(FItems, FFavoritesPath + "\\" + Name, FRootNode, false);
    TMSTreeNode* added = FRootNode->GetLastChild();
    return added != last ? added : nullptr;
}

void TFavoritesStore::ListOnExpanding(TMSTreeNode* Node, const TListingState& State) {
    TTreeLoadContext context = LoadContext(State);
    context.PutBackLater = FExpandingFull;
    FPutBackOwed = FPutBackOwed || FExpandingFull;
    ::ListOnExpanding(FItems, Node, context);
}

void TFavoritesStore::ExpandFull(TMSTreeNode* Node, const std::function<void()>& KeepAnswering,
                                 const std::function<TListingState()>& CurrentState) {
    ListingManyFolders(
        [&] { ::ExpandFull(Scope(), Node, !CurrentState().CheckAllMarked, KeepAnswering); },
        CurrentState);
}

void TFavoritesStore::ListingManyFolders(const std::function<void()>& Work,
                                         const std::function<TListingState()>& CurrentState) {
    if (FExpandingFull) {
        Work(); // the run around it puts the results back
        return;
    }
    {
        struct TRunFlag {
            bool& Flag;
            ~TRunFlag() { Flag = false; }
        } running{FExpandingFull};
        FExpandingFull = true;
        FPutBackOwed = false;
        Work();
    }
    if (std::exchange(FPutBackOwed, false))
        PutBackAfterExpanding(FItems, LoadContext(CurrentState()));
}

void TFavoritesStore::ReadDataFile(const std::string& FileName, const std::function<void()>& Read) {
    try {
        Read();
    } catch (...) {
        FUnreadableFiles.insert(FileName);
        throw;
    }
    FReadFiles.insert(FileName);
}

bool TFavoritesStore::IsReadable(const std::string& FileName) const {
    return !FUnreadableFiles.contains(FileName) && FileExists(FileName);
}

void TFavoritesStore::KeepUnreadable(const std::string& FileName) {
    if (!FUnreadableFiles.contains(FileName))
        return;
    KeepAsBad(FileName);
    FUnreadableFiles.erase(FileName);
}

bool TFavoritesStore::LoadSnapshot(const std::string& FileName) {
    bool loaded = false;
    ReadDataFile(FileName, [&] { loaded = LoadSnapshotFile(FItems, FileName, FRootNode); });
    return loaded;
}

void TFavoritesStore::LoadStatus(const std::string& FileName) {
    ReadDataFile(FileName, [&] { LoadCheckResults(FCheckResults, FileName); });
}

void TFavoritesStore::LoadReasons(const std::string& FileName) {
    ReadDataFile(FileName, [&] { LoadReasonsFile(FCheckReasons, FileName); });
    ShowBlockedAgain();
}

void TFavoritesStore::ShowBlockedAgain() {
    std::map<std::string, int, TCheckKeyLess> changed;
    for (const auto& [key, image] : FCheckResults) {
        const int shown = ImageForReason(image, FCheckReasons.LookUp(key));
        if (shown != image)
            changed.emplace(key, shown);
    }
    if (changed.empty())
        return;
    for (const auto& [key, image] : changed)
        FCheckResults.Record(key, image);
    // Only the links that change: every other link shows what the snapshot gave it.
    PutBackCheckResults(FItems, FRootNode,
                        [&](const std::string& Path) -> std::optional<std::int32_t> {
                            const auto it = changed.find(Path);
                            if (it == changed.end())
                                return std::nullopt;
                            return it->second;
                        });
}

void TFavoritesStore::LoadHistory(const std::string& FileName) {
    ReadDataFile(FileName, [&] { LoadHistoryFile(FHistory, FileName); });
}

void TFavoritesStore::LoadExclusions(const std::string& FileName) {
    ReadDataFile(FileName, [&] { LoadExclusionsFile(FExclusions, FileName); });
}

void TFavoritesStore::CloseOwnFile(const std::string& FileName, const std::function<void()>& Load,
                                   const std::function<void()>& PruneAndSave,
                                   const TStepRunner& RunStep) {
    if (FileName.empty())
        return;
    RunStep([&] {
        // One that could not be read is not tried again: it is kept as it is below.
        if (!FReadFiles.contains(FileName) && IsReadable(FileName))
            Load();
    });
    RunStep([&] {
        KeepUnreadable(FileName);
        PruneAndSave();
    });
}

void TFavoritesStore::Close(const TCloseFiles& Files, const TStepRunner& RunStep) {
    RunStep([&] {
        KeepUnreadable(Files.Snapshot);
        SaveSnapshotFile(FItems, Files.Snapshot);
    });
    RunStep([&] {
        // A start that did not read the status file must not lose what it remembers: its
        // verdicts join this run's, which win where both know a link. One that could not be
        // read is not tried again: it is kept as it is below.
        if (!Files.StatusFileRead && IsReadable(Files.Status))
            LoadStatus(Files.Status);
    });
    RunStep([&] {
        PruneCheckResults(FCheckResults, FFavoritesPath);
        KeepUnreadable(Files.Status);
        SaveCheckResults(FCheckResults, Files.Status);
    });
    // The reasons and the history are pruned against the verdicts, which the step before
    // pruned against the disk.
    CloseOwnFile(
        Files.Reasons, [&] { LoadReasons(Files.Reasons); },
        [&] {
            PruneCheckReasons(FCheckReasons, FCheckResults);
            SaveReasonsFile(FCheckReasons, Files.Reasons);
        },
        RunStep);
    CloseOwnFile(
        Files.History, [&] { LoadHistory(Files.History); },
        [&] {
            PruneLinkHistory(FHistory, FCheckResults);
            SaveHistoryFile(FHistory, Files.History);
        },
        RunStep);
    CloseOwnFile(
        Files.Exclusions, [&] { LoadExclusions(Files.Exclusions); },
        [&] {
            PruneExclusions(FExclusions, FFavoritesPath);
            SaveExclusionsFile(FExclusions, Files.Exclusions);
        },
        RunStep);
}
