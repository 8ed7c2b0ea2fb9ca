#include "favorites/TreeLoader.h"

#include "core/LinkImage.h"
#include "favorites/FolderId.h"
#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"
#include "platform/ListingOrder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* AllEntries = "*.*";

// Dot names are the system's own entries or hidden ones; a name with a backslash could not be
// told apart from a path through a sub-folder once it is part of an item path, and an item path
// that names another file than the one shown would let a command act on the wrong file.
bool IsListed(const char* Name) {
    return Name[0] != '.' && !std::strchr(Name, '\\');
}

bool MatchesMask(const std::string& Mask, const char* Name) {
    // "*.*" means every name, also those without a dot, as the program always meant it.
    if (Mask == AllEntries || Mask == "*")
        return true;
    return ::fnmatch(Mask.c_str(), Name, 0) == 0;
}

// A folder entry, or a link that leads to a folder; a dangling link is a file like any other.
bool IsFolderEntry(int FolderHandle, const dirent64& Entry) {
    if (Entry.d_type == DT_DIR)
        return true;
    if (Entry.d_type != DT_LNK && Entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    return ::fstatat(FolderHandle, Entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// An open folder, closed however the reading ends. The entries are read straight into a buffer
// of its own: a walk over a large tree opens a great many folders, and each costs only the
// calls it cannot do without.
class TFolderReader {
public:
    explicit TFolderReader(const std::string& DiskFolder)
        : FHandle(::open(DiskFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        struct stat info {};
        if (FHandle >= 0 && ::fstat(FHandle, &info) != 0) {
            ::close(FHandle);
            FHandle = -1;
        }
        FId = {info.st_dev, info.st_ino};
    }
    ~TFolderReader() {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    TFolderReader(const TFolderReader&) = delete;
    TFolderReader& operator=(const TFolderReader&) = delete;

    bool IsOpen() const { return FHandle >= 0; }
    TFolderId Id() const { return FId; }
    int Handle() const { return FHandle; }
    // The next entry, or nil at the end (or at a read error, which ends the listing there).
    const dirent64* Next() {
        if (FNext == FFilled) {
            const ssize_t filled = FHandle < 0 ? 0 : ::getdents64(FHandle, FBuffer, sizeof FBuffer);
            if (filled <= 0)
                return nullptr;
            FNext = 0;
            FFilled = static_cast<std::size_t>(filled);
        }
        const auto* entry = reinterpret_cast<const dirent64*>(FBuffer + FNext);
        FNext += entry->d_reclen;
        return entry;
    }

private:
    int FHandle;
    TFolderId FId;
    alignas(dirent64) char FBuffer[32768];
    std::size_t FNext = 0;
    std::size_t FFilled = 0;
};

struct TEntry {
    std::string Name;
    bool Folder = false;
};

// One folder being listed: its entries are read at once, so that no folder stays open while
// its sub-folders are listed, however deep they go.
struct TListing {
    std::string Folder; // with its trailing backslash
    TMSTreeNode* Parent = nullptr;
    std::vector<TEntry> Entries;
    std::size_t Next = 0;
};

void ReadEntries(TFolderReader& Reader, const std::string& Mask, std::vector<TEntry>& Entries) {
    while (const dirent64* entry = Reader.Next()) {
        if (!IsListed(entry->d_name) || !MatchesMask(Mask, entry->d_name))
            continue;
        Entries.push_back({entry->d_name, IsFolderEntry(Reader.Handle(), *entry)});
    }
    // Every listing, whether a refresh, an expanding folder or a check of all links, goes
    // through here: one order for all of them and for the snapshot written from the tree.
    SortForListing(Entries, [](const TEntry& Entry) -> const std::string& { return Entry.Name; });
}

// Reads the entries of Listing's folder unless the walk has been there already; false when the
// folder cannot be read or was seen before (through a link), so that nothing is listed twice.
bool ReadListing(TListing& Listing, const std::string& Mask, TVisitedFolders& Visited) {
    TFolderReader reader(DiskPath(Listing.Folder));
    if (!reader.IsOpen() || !Visited.Enter(reader.Id()))
        return false;
    ReadEntries(reader, Mask, Listing.Entries);
    return true;
}

// A link's text: the file name without its extension, the part from the last dot on.
std::string LinkText(const std::string& FileName) {
    const std::size_t dot = FileName.rfind('.');
    return dot == std::string::npos ? FileName : FileName.substr(0, dot);
}

void SetImages(TMSTreeNode* Node, int Image, int Selected) {
    Node->SetImageIndex(Image);
    Node->SetSelectedIndex(Selected);
}

// Adds the node for Entry under Parent: a link, or a folder (with a placeholder child unless
// its content follows now). Returns the folder's node, nil for a link.
TMSTreeNode* AddEntry(TMSTreeNodes& Items, TMSTreeNode* Parent, const TEntry& Entry,
                      bool ContentFollows) {
    if (!Entry.Folder) {
        SetImages(Items.AddChild(Parent, LinkText(Entry.Name)), imgLinkUnchecked, imgLinkUnchecked);
        return nullptr;
    }
    TMSTreeNode* folder = Items.AddChild(Parent, Entry.Name);
    SetImages(folder, imgFolderClosed, imgFolderOpen);
    if (!ContentFollows)
        SetImages(Items.AddChild(folder, PlaceholderText), imgLinkUnchecked, imgLinkUnchecked);
    return folder;
}

void RemoveChildren(TMSTreeNode* Node) {
    while (TMSTreeNode* child = Node->GetLastChild())
        child->Delete();
}

// Walks the whole tree in document order and hands each node to Visit with the item path of its
// parent folder (what NodePath puts before the node's own name). The prefixes are built once per
// folder instead of once per node, so a walk over a large tree stays linear.
template <class TVisit>
void WalkWithFolderPaths(const TMSTreeNodes& Items, const TMSTreeNode* RootNode, TVisit&& Visit) {
    std::vector<std::string> prefixes{std::string()};
    TMSTreeNode* node = Items.GetFirstNode();
    while (node) {
        Visit(node, prefixes.back());
        if (TMSTreeNode* child = node->GetFirstChild()) {
            // The walk up of NodePath stops at the first ancestor that reads like the root.
            if (EndsItemPath(node, RootNode))
                prefixes.emplace_back();
            else
                prefixes.push_back(prefixes.back() + "\\" + node->Text());
            node = child;
            continue;
        }
        while (node && !node->GetNextSibling()) {
            node = node->Parent();
            prefixes.pop_back();
        }
        if (node)
            node = node->GetNextSibling();
    }
}

// Folders and links under test keep their images; a link showing a verdict takes the
// remembered one.
bool TakesVerdicts(const TMSTreeNode* Node) {
    return Node->ImageIndex() <= imgLastVerdict || Node->ImageIndex() == imgLinkBlocked;
}

// Puts back Node's verdict, its folder's item path being Prefix. Key is a buffer kept across
// calls so that a walk does not allocate per node.
void PutBackOne(TMSTreeNode* Node, const TMSTreeNode* RootNode, const std::string& Prefix,
                const TResultLookup& LookUp, std::string& Key) {
    if (!TakesVerdicts(Node) || !LookUp)
        return;
    if (Node == RootNode) {
        Key = RootNode->Text();
    } else {
        AssignLinkItemPath(Key, Prefix, Node->Text());
    }
    const std::optional<std::int32_t> value = LookUp(Key);
    // A status file is outside input: a number that is no verdict would make a link pass for a
    // folder (imgFolderClosed), and the commands would then act on a folder of that name.
    if (!value || !IsVerdictImage(*value))
        return;
    // Most links show their verdict already; setting it again would only ask for repaints.
    if (Node->ImageIndex() != *value || Node->SelectedIndex() != *value)
        SetImages(Node, *value, *value);
}

} // namespace

bool IsPlaceholder(const TMSTreeNode* Node) {
    return Node && (Node->Text() == PlaceholderText || Node->Text() == "temp");
}

void ScanFolder(TMSTreeNodes& Items, const std::string& Pattern, TMSTreeNode* Parent,
                bool ListAll) {
    const std::size_t cut = Pattern.rfind('\\');
    if (cut == std::string::npos)
        return;
    const std::string mask = Pattern.substr(cut + 1);

    std::vector<TListing> listings(1);
    listings.back().Folder = Pattern.substr(0, cut + 1);
    listings.back().Parent = Parent;
    TVisitedFolders visited;
    if (!ReadListing(listings.back(), mask, visited))
        return;

    // Depth first, in the order of the entries, so that every node is added at the end of the
    // tree as a recursive listing would add it.
    while (!listings.empty()) {
        TListing& listing = listings.back();
        if (listing.Next == listing.Entries.size()) {
            listings.pop_back();
            continue;
        }
        const TEntry& entry = listing.Entries[listing.Next++];
        TMSTreeNode* folder = AddEntry(Items, listing.Parent, entry, ListAll);
        if (!folder || !ListAll)
            continue;
        TListing sub;
        sub.Folder = listing.Folder + entry.Name + "\\";
        sub.Parent = folder;
        if (ReadListing(sub, mask, visited))
            listings.push_back(std::move(sub)); // invalidates listing and entry
    }
}

TMSTreeNode* RefreshTree(TMSTreeNodes& Items, const TTreeLoadContext& Context,
                         TMSTreeNode*& RootNode) {
    TUpdateScope noRedraw(Items);
    RootNode = nullptr; // never left naming a removed node, whatever fails below
    Items.Clear();
    RootNode = Items.Add(nullptr, Context.FavoritesPath);
    SetImages(RootNode, imgFolderClosed, imgFolderOpen);
    ScanFolder(Items, Context.FavoritesPath + "\\" + AllEntries, RootNode, Context.CheckAllMarked);
    if (!Context.StartingUp && !Context.CheckAllMarked)
        PutBackCheckResults(Items, RootNode, Context.LookUp);
    return RootNode;
}

bool ListFolderOfWalk(TMSTreeNodes& Items, TMSTreeNode* Node, const std::string& Folder, bool List,
                      TVisitedFolders& Visited) {
    TFolderReader reader(DiskPath(Folder));
    if (reader.IsOpen() && !Visited.Enter(reader.Id()))
        return false;
    if (!List || !IsPlaceholder(Node->GetFirstChild()))
        return true;
    RemoveChildren(Node);
    if (!reader.IsOpen())
        return true;
    std::vector<TEntry> entries;
    ReadEntries(reader, AllEntries, entries);
    for (const TEntry& entry : entries)
        AddEntry(Items, Node, entry, false);
    return true;
}

void ListOnExpanding(TMSTreeNodes& Items, TMSTreeNode* Node, const TTreeLoadContext& Context) {
    if (Context.CheckAllMarked || !Node)
        return;
    ListUnlistedFolder(Items, Node, Context);
    PutBackAfterExpanding(Items, Context);
}

void ListUnlistedFolder(TMSTreeNodes& Items, TMSTreeNode* Node, const TTreeLoadContext& Context) {
    if (Context.CheckAllMarked || !Node || !IsPlaceholder(Node->GetFirstChild()))
        return;
    RemoveChildren(Node);
    const std::string folder =
        Node == Context.RootNode
            ? Context.FavoritesPath
            : Context.FavoritesPath + NodePath(Node, Node->Text(), Context.RootNode);
    ScanFolder(Items, folder + "\\" + AllEntries, Node, false);
}

void PutBackAfterExpanding(TMSTreeNodes& Items, const TTreeLoadContext& Context) {
    if (Context.StartingUp || Context.CheckAllMarked)
        return;
    const bool checking = Context.CheckSelectedMarked;
    std::string key;
    WalkWithFolderPaths(Items, Context.RootNode, [&](TMSTreeNode* node, const std::string& prefix) {
        PutBackOne(node, Context.RootNode, prefix, Context.LookUp, key);
        if (node->ImageIndex() == imgLinkChecking && !checking)
            SetImages(node, imgLinkUnchecked, imgLinkUnchecked);
    });
}

void PutBackCheckResult(TMSTreeNode* Node, const TMSTreeNode* RootNode,
                        const TResultLookup& LookUp) {
    if (!Node || !TakesVerdicts(Node) || !LookUp)
        return;
    // NodePath's item path minus the node's own name and extension is its folder's path.
    const std::string path = NodePath(Node, "", RootNode);
    const std::size_t cut = path.rfind('\\');
    std::string key;
    PutBackOne(Node, RootNode, cut == std::string::npos ? std::string() : path.substr(0, cut),
               LookUp, key);
}

void PutBackCheckResults(const TMSTreeNodes& Items, const TMSTreeNode* RootNode,
                         const TResultLookup& LookUp) {
    if (!LookUp)
        return;
    std::string key;
    WalkWithFolderPaths(Items, RootNode, [&](TMSTreeNode* node, const std::string& prefix) {
        PutBackOne(node, RootNode, prefix, LookUp, key);
    });
}

int CountItems(const std::string& Folder, std::stop_token Stop) {
    int count = 0;
    TVisitedFolders visited;
    std::vector<std::string> pending{DiskPath(Folder)};
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        TFolderReader reader(folder);
        if (!reader.IsOpen() || !visited.Enter(reader.Id()))
            continue;
        while (const dirent64* entry = reader.Next()) {
            if (Stop.stop_requested())
                return count;
            if (!IsListed(entry->d_name))
                continue;
            if (IsFolderEntry(reader.Handle(), *entry))
                pending.push_back(folder + "/" + entry->d_name);
            else
                ++count;
        }
    }
    return count;
}

std::string BookmarksCaption(int Count) {
    return "Bookmarks  : " + std::to_string(Count) + " items";
}
