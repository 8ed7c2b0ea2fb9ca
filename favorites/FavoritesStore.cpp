#include "favorites/FavoritesStore.h"

#include "core/LinkImage.h"
#include "datafiles/ExclusionsFile.h"
#include "datafiles/HistoryFile.h"
#include "datafiles/ReasonsFile.h"
#include "datafiles/StatusFile.h"
#include "datafiles/TreeSnapshot.h"
#include "favorites/FolderWalk.h"
#include "favorites/NodePaths.h"
#include "favorites/ResultsPruning.h"
#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"
#include "platform/ListingOrder.h"

#include <ctime>
#include <map>
#include <utility>

TFavoritesStore::TFavoritesStore(TMSTreeNodes& Items, std::string DataFolder)
    : FItems(Items), FDataFolder(std::move(DataFolder)) {}

TFavoritesStore::~TFavoritesStore() = default;

std::string TFavoritesStore::ItemPath(const TMSTreeNode* Node) const {
    return NodePath(Node, Node->Text(), FRootNode);
}

std::string TFavoritesStore::ReadURL(const TMSTreeNode* Node) const {
    return ::ReadURL(Node, FFavoritesPath, FRootNode);
}

TShortcutAddress TFavoritesStore::ReadAddress(const TMSTreeNode* Node) const {
    if (!Node || Node == FRootNode)
        return {};
    return ReadShortcutAddress(FFavoritesPath + ItemPath(Node));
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

bool TFavoritesStore::TreeMissesItems(int Count) const {
    if (Count > FItems.Count())
        return true;
    for (const TMSTreeNode* node = FItems.GetFirstNode(); node; node = node->GetNext())
        if (IsPlaceholder(node))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Listing

void TFavoritesStore::SetCheckActivity(std::function<TCheckActivity()> Activity) {
    FActivity = std::move(Activity);
}

TCheckActivity TFavoritesStore::Activity() const {
    return FActivity ? FActivity() : TCheckActivity{};
}

TMSTreeNode* TFavoritesStore::ListNewTopEntry(const std::string& Name) {
    if (!FRootNode || IsPlaceholder(FRootNode->GetFirstChild()) ||
        Name.find_first_of("*?[\\") != std::string::npos)
        return nullptr;
    TMSTreeNode* last = FRootNode->GetLastChild();
    ScanFolder(FItems, FFavoritesPath + "\\" + Name, FRootNode, false);
    TMSTreeNode* added = FRootNode->GetLastChild();
    if (added == last)
        return nullptr;
    // Where a refresh would list it. A link's file name is taken as its text and ".url", which
    // is what nearly every link in the folder is.
    for (TMSTreeNode* sibling = FRootNode->GetFirstChild(); sibling != added;
         sibling = sibling->GetNextSibling()) {
        const std::string siblingName =
            IsFolderNode(sibling) ? sibling->Text() : ShortcutFileName(sibling->Text());
        if (ListsBefore(Name, siblingName)) {
            added->MoveTo(sibling, nmInsert);
            break;
        }
    }
    return added;
}

TTreeLoadContext TFavoritesStore::LoadContext(bool StartingUp) const {
    const TCheckActivity activity = Activity();
    TTreeLoadContext context;
    context.FavoritesPath = FFavoritesPath;
    context.RootNode = FRootNode;
    context.StartingUp = StartingUp;
    context.CheckAllMarked = activity.CheckingAll;
    context.CheckSelectedMarked = activity.CheckingSelected;
    context.LookUp = [this](const std::string& ItemPath) { return ShownVerdict(ItemPath); };
    return context;
}

TMSTreeNode* TFavoritesStore::Refresh() {
    return Relist(LoadContext());
}

TMSTreeNode* TFavoritesStore::RefreshInFull() {
    TTreeLoadContext context = LoadContext();
    context.CheckAllMarked = true;
    return Relist(context);
}

TMSTreeNode* TFavoritesStore::Relist(const TTreeLoadContext& Context) {
    RefreshTree(FItems, Context, FRootNode);
    OpenTop(Context);
    emit ListedAnew();
    return FRootNode;
}

void TFavoritesStore::OpenTop(const TTreeLoadContext& Context) {
    if (!FRootNode)
        return;
    FRootNode->SetSelected(true);
    TTreeLoadContext context = Context;
    context.RootNode = FRootNode; // a listing or a snapshot has just made it
    OpenFolder(FRootNode, context, TPutBack::Now);
}

void TFavoritesStore::ListOnExpanding(TMSTreeNode* Node) {
    ::ListOnExpanding(FItems, Node, LoadContext());
}

void TFavoritesStore::OpenFolder(TMSTreeNode* Node, TPutBack PutBack) {
    OpenFolder(Node, LoadContext(), PutBack);
}

void TFavoritesStore::OpenFolder(TMSTreeNode* Node, const TTreeLoadContext& Context,
                                 TPutBack PutBack) {
    // A node without children opens as nothing, and lists nothing either.
    if (!Node || !Node->HasChildren())
        return;
    ListUnlistedFolder(FItems, Node, Context);
    if (PutBack == TPutBack::Now)
        PutBackAfterExpanding(FItems, Context);
    Node->ExpandQuietly();
}

void TFavoritesStore::PutBackVerdicts() {
    PutBackAfterExpanding(FItems, LoadContext());
}

void TFavoritesStore::ExpandFull(TMSTreeNode* Node, const std::function<void()>& KeepAnswering) {
    bool opened = false;
    // While a check of all links runs, every folder is listed already.
    OpenFoldersBelow(
        Scope(), Node, !Activity().CheckingAll,
        [&opened](TMSTreeNode* Folder) {
            opened = opened || Folder->HasChildren();
            Folder->ExpandQuietly();
        },
        KeepAnswering);
    // What the checks are doing is asked again: the window answered on the way.
    if (opened)
        PutBackVerdicts();
}

void TFavoritesStore::ListEveryFolder() {
    ListFoldersBelow({FRootNode});
}

void TFavoritesStore::ListUnlistedFolders() {
    for (const TMSTreeNode* node = FItems.GetFirstNode(); node; node = node->GetNext())
        if (IsPlaceholder(node)) {
            ListEveryFolder();
            return;
        }
}

void TFavoritesStore::ListFoldersBelow(const std::vector<TMSTreeNode*>& Folders) {
    if (Folders.empty())
        return;
    for (TMSTreeNode* folder : Folders)
        OpenFoldersBelow(Scope(), folder, true, [](TMSTreeNode* /*Folder*/) {});
    // Listed by the walk itself: the remembered verdicts go back once, over the whole tree.
    PutBackCheckResults(FItems, FRootNode,
                        [this](const std::string& Key) { return ShownVerdict(Key); });
}

void TFavoritesStore::OpenFoldersAbove(const std::vector<TMSTreeNode*>& Nodes) {
    bool opened = false;
    std::vector<TMSTreeNode*> closed;
    for (const TMSTreeNode* node : Nodes) {
        closed.clear();
        for (TMSTreeNode* up = node->Parent(); up; up = up->Parent())
            if (!up->Expanded())
                closed.push_back(up);
        for (auto folder = closed.rbegin(); folder != closed.rend(); ++folder) {
            (*folder)->ExpandQuietly();
            opened = true;
        }
    }
    if (opened)
        PutBackVerdicts();
}

// ---------------------------------------------------------------------------------------------
// The data files

// One data file as the start and the close treat it.
struct TFavoritesStore::TDataFileSteps {
    TDataFile File;
    const char* Name;
    // Reads the file into what the store holds; nil for the snapshot, which the close never
    // reads: the tree in memory is the newer one.
    void (TFavoritesStore::*ReadAtClose)();
    // Drops what no longer holds before the file is written (nil: nothing to drop).
    void (*Prune)(TFavoritesStore& Store);
    void (*Write)(const TFavoritesStore& Store, const std::string& Path);
};

// In the order of the close: the reasons and the history are pruned against the verdicts, which
// the status file's step has pruned against the disk.
const std::array<TFavoritesStore::TDataFileSteps, kDataFileCount> TFavoritesStore::DataFileTable{{
    {TDataFile::Snapshot, SnapshotFileName, nullptr, nullptr,
     [](const TFavoritesStore& Store, const std::string& Path) {
         SaveSnapshotFile(Store.FItems, Path);
     }},
    {TDataFile::Status, StatusFileName, &TFavoritesStore::LoadStatus,
     [](TFavoritesStore& Store) { PruneCheckResults(Store.FCheckResults, Store.FFavoritesPath); },
     [](const TFavoritesStore& Store, const std::string& Path) {
         SaveCheckResults(Store.FCheckResults, Path);
     }},
    {TDataFile::Reasons, ReasonsFileName, &TFavoritesStore::LoadReasons,
     [](TFavoritesStore& Store) { PruneCheckReasons(Store.FCheckReasons, Store.FCheckResults); },
     [](const TFavoritesStore& Store, const std::string& Path) {
         SaveReasonsFile(Store.FCheckReasons, Path);
     }},
    {TDataFile::History, HistoryFileName, &TFavoritesStore::LoadHistory,
     [](TFavoritesStore& Store) { PruneLinkHistory(Store.FHistory, Store.FCheckResults); },
     [](const TFavoritesStore& Store, const std::string& Path) {
         SaveHistoryFile(Store.FHistory, Path);
     }},
    {TDataFile::Exclusions, ExclusionsFileName, &TFavoritesStore::LoadExclusions,
     [](TFavoritesStore& Store) { PruneExclusions(Store.FExclusions, Store.FFavoritesPath); },
     [](const TFavoritesStore& Store, const std::string& Path) {
         SaveExclusionsFile(Store.FExclusions, Path);
     }},
}};

std::string TFavoritesStore::DataFilePath(TDataFile File) const {
    const char* name = DataFileTable[static_cast<std::size_t>(File)].Name;
    return FDataFolder.empty() ? std::string(name) : FDataFolder + "/" + name;
}

void TFavoritesStore::ReadDataFile(TDataFile File,
                                   const std::function<void(const std::string& Path)>& Read) {
    TDataFileState& state = State(File);
    state.Read = true;
    try {
        Read(DataFilePath(File));
    } catch (...) {
        state.Unreadable = true;
        throw;
    }
}

bool TFavoritesStore::Start(const TStepRunner& RunStep) {
    for (const TDataFileSteps& file : DataFileTable)
        RemoveStaleTempFiles(DataFilePath(file.File)); // left by a close that was cut short
    // Before any listing, so that the excluded links show their mark from the first one on.
    RunStep([this] { LoadExclusions(); });
    const TTreeLoadContext starting = LoadContext(true);
    if (!FileExists(DataFilePath(TDataFile::Snapshot))) {
        Relist(starting);
        return false;
    }
    ReadSnapshot(starting);
    LoadStatus();
    RunStep([this] { LoadReasons(); });
    RunStep([this] { LoadHistory(); });
    return true;
}

bool TFavoritesStore::LoadSnapshot() {
    return ReadSnapshot(LoadContext());
}

bool TFavoritesStore::ReadSnapshot(const TTreeLoadContext& Context) {
    bool loaded = false;
    ReadDataFile(TDataFile::Snapshot, [&](const std::string& Path) {
        loaded = LoadSnapshotFile(FItems, Path, FRootNode);
    });
    if (loaded)
        OpenTop(Context);
    return loaded;
}

void TFavoritesStore::SaveSnapshot() {
    SaveSnapshotFile(FItems, DataFilePath(TDataFile::Snapshot));
}

void TFavoritesStore::LoadStatus() {
    ReadDataFile(TDataFile::Status,
                 [this](const std::string& Path) { LoadCheckResults(FCheckResults, Path); });
}

void TFavoritesStore::LoadReasons() {
    ReadDataFile(TDataFile::Reasons,
                 [this](const std::string& Path) { LoadReasonsFile(FCheckReasons, Path); });
    ShowBlockedAgain();
}

void TFavoritesStore::LoadHistory() {
    ReadDataFile(TDataFile::History,
                 [this](const std::string& Path) { LoadHistoryFile(FHistory, Path); });
}

void TFavoritesStore::LoadExclusions() {
    ReadDataFile(TDataFile::Exclusions,
                 [this](const std::string& Path) { LoadExclusionsFile(FExclusions, Path); });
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

void TFavoritesStore::Close(const TStepRunner& RunStep) {
    for (const TDataFileSteps& file : DataFileTable)
        CloseDataFile(file, RunStep);
}

void TFavoritesStore::CloseDataFile(const TDataFileSteps& File, const TStepRunner& RunStep) {
    const std::string path = DataFilePath(File.File);
    TDataFileState& state = State(File.File);
    if (File.ReadAtClose)
        RunStep([&] {
            // What a file the start did not read remembers joins this run's, which wins where
            // both know a link. One that could not be read is not tried again: it is kept as it
            // is below.
            if (!state.Read && !state.Unreadable && FileExists(path))
                (this->*File.ReadAtClose)();
        });
    RunStep([&] {
        if (File.Prune)
            File.Prune(*this);
        if (state.Unreadable) {
            KeepAsBad(path);
            state.Unreadable = false;
        }
        File.Write(*this, path);
    });
}
