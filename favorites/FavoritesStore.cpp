#include "favorites/FavoritesStore.h"

#include "datafiles/ReasonsFile.h"
#include "datafiles/StatusFile.h"
#include "datafiles/TreeSnapshot.h"
#include "favorites/NodePaths.h"
#include "favorites/ResultsPruning.h"
#include "platform/DiskPath.h"

TFavoritesStore::TFavoritesStore(TMSTreeNodes& Items) : FItems(Items) {}

std::string TFavoritesStore::ItemPath(const TMSTreeNode* Node) const {
    return NodePath(Node, Node->Text(), FRootNode);
}

std::string TFavoritesStore::ReadURL(const TMSTreeNode* Node) const {
    return ::ReadURL(Node, FFavoritesPath, FRootNode);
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
    context.LookUp = [this](const std::string& ItemPath) { return FCheckResults.LookUp(ItemPath); };
    return context;
}

TMSTreeNode* TFavoritesStore::Refresh(const TListingState& State) {
    return RefreshTree(FItems, LoadContext(State), FRootNode);
}

void TFavoritesStore::ListOnExpanding(TMSTreeNode* Node, const TListingState& State) {
    ::ListOnExpanding(FItems, Node, LoadContext(State));
}

bool TFavoritesStore::LoadSnapshot(const std::string& FileName) {
    return LoadSnapshotFile(FItems, FileName, FRootNode);
}

void TFavoritesStore::LoadStatus(const std::string& FileName) {
    LoadCheckResults(FCheckResults, FileName);
}

void TFavoritesStore::LoadReasons(const std::string& FileName) {
    LoadReasonsFile(FCheckReasons, FileName);
}

void TFavoritesStore::Close(const TCloseFiles& Files, const TStepRunner& RunStep) {
    RunStep([&] { SaveSnapshotFile(FItems, Files.Snapshot); });
    RunStep([&] {
        // A start that did not read the status file must not lose what it remembers: its
        // verdicts join this run's, which win where both know a link.
        if (!Files.StatusFileRead && FileExists(Files.Status))
            LoadCheckResults(FCheckResults, Files.Status);
    });
    RunStep([&] {
        PruneCheckResults(FCheckResults, FFavoritesPath);
        SaveCheckResults(FCheckResults, Files.Status);
    });
    if (Files.Reasons.empty())
        return;
    RunStep([&] {
        if (!Files.StatusFileRead && FileExists(Files.Reasons))
            LoadReasonsFile(FCheckReasons, Files.Reasons);
    });
    RunStep([&] {
        // Pruned against the verdicts, which the step before pruned against the disk.
        PruneCheckReasons(FCheckReasons, FCheckResults);
        SaveReasonsFile(FCheckReasons, Files.Reasons);
    });
}
