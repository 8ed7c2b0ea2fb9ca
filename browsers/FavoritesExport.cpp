#include "browsers/FavoritesExport.h"

#include "browsers/FileHandle.h"
#include "browsers/NetscapeFile.h"
#include "browsers/SharedWork.h"
#include "core/LinkImage.h"
#include "core/VerdictWords.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "favorites/UrlEditing.h"
#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Threads that read the shortcuts, a folder each at a time.
constexpr unsigned MaxReaders = 8;

// As the tree shows it: a link the user chose not to have checked is not known to work.
bool IsWorking(const TFavoritesStore& Store, const std::string& ItemPath) {
    const std::optional<std::int32_t> verdict = Store.ShownVerdict(ItemPath);
    return verdict && *verdict == imgLinkOk;
}

// What is read from one folder on disk: the time of each sub-folder, the address and time of
// each link, each into its own place of the tree.
struct TFolderToRead {
    std::string DiskPath;
    std::vector<std::pair<std::size_t, std::string>> Folders; // bookmark, name on disk
    std::vector<std::pair<std::size_t, std::string>> Links;   // bookmark, file name
    std::size_t CutLeftOut = 0; // links whose shortcut gave back a cut address
};

// The shape of the tree below Folder, from the nodes alone, folder by folder; a folder's place
// among its siblings is taken when its parent is gone through, so the tree keeps the nodes'
// order. Links are added without their address, which the files give.
TBookmarkTree TreeShape(const TFavoritesStore& Store, const TMSTreeNode* Folder, bool WorkingOnly,
                        std::vector<TFolderToRead>& ToRead) {
    struct TPending {
        const TMSTreeNode* Node;
        std::string ItemPath;
        std::size_t Bookmark;
    };
    TBookmarkTree tree;
    std::deque<TPending> pending{
        {Folder, Folder == Store.RootNode() ? std::string() : Store.ItemPath(Folder),
         TBookmarkTree::Root}};
    while (!pending.empty()) {
        const TPending folder = std::move(pending.front());
        pending.pop_front();
        TFolderToRead& read = ToRead.emplace_back();
        read.DiskPath = DiskPath(Store.FavoritesPath() + folder.ItemPath);
        for (const TMSTreeNode* node = folder.Node->GetFirstChild(); node;
             node = node->GetNextSibling()) {
            if (IsPlaceholder(node) || !IsPlainName(node->Text()))
                continue;
            const std::string& name = node->Text();
            if (IsFolderNode(node)) {
                const std::size_t added = tree.AddFolder(folder.Bookmark, name);
                read.Folders.emplace_back(added, name);
                pending.push_back({node, folder.ItemPath + "\\" + name, added});
            } else if (!WorkingOnly || IsWorking(Store, LinkItemPath(folder.ItemPath, name))) {
                read.Links.emplace_back(tree.AddLink(folder.Bookmark, name, {}),
                                        ShortcutFileName(name));
            }
        }
    }
    return tree;
}

// Fills in what the files say; Found tells which links still had a readable file.
void ReadFolder(TFolderToRead& Folder, TBookmarkTree& Tree, std::vector<char>& Found) {
    const TFileHandle disk(::open(Folder.DiskPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const auto& [bookmark, name] : Folder.Folders) {
        struct stat info {};
        if (disk.Get() >= 0 && ::fstatat(disk.Get(), name.c_str(), &info, 0) == 0)
            Tree[bookmark].Added = info.st_mtime;
    }
    for (const auto& [bookmark, name] : Folder.Links) {
        const std::optional<TShortcutFile> shortcut = ReadShortcutAt(disk.Get(), name);
        if (!shortcut)
            continue; // gone from disk since it was listed, or not readable
        if (shortcut->Address.Cut) {
            // What is left of the address is another page: a browser would open that one.
            ++Folder.CutLeftOut;
            continue;
        }
        Tree[bookmark].Address = shortcut->Address.Address;
        Tree[bookmark].Added = shortcut->ModifiedTime;
        Found[bookmark] = true;
    }
}

// Tree less the links Keep does not hold and, with DropEmptyFolders, the folders that then hold
// no link at any depth.
TBookmarkTree KeptBookmarks(const TBookmarkTree& Tree, const std::vector<char>& Keep,
                            bool DropEmptyFolders) {
    // Children come after their parents in the table, so one pass from the end tells each
    // folder whether anything below it is a link that stays.
    std::vector<char> holdsLink(Tree.Size(), false);
    for (std::size_t index = Tree.Size(); index-- > 1;)
        if ((Tree[index].Kind == TBookmarkKind::Link && Keep[index]) || holdsLink[index])
            holdsLink[Tree[index].Parent] = true;
    TBookmarkTree kept;
    std::vector<std::size_t> keptAs(Tree.Size(), TBookmarkTree::Root);
    for (std::size_t index = 1; index < Tree.Size(); ++index) {
        const TBookmark& bookmark = Tree[index];
        const bool folder = bookmark.Kind == TBookmarkKind::Folder;
        if (folder ? DropEmptyFolders && !holdsLink[index] : !Keep[index])
            continue;
        const std::size_t parent = keptAs[bookmark.Parent];
        const std::size_t added = folder ? kept.AddFolder(parent, bookmark.Title)
                                         : kept.AddLink(parent, bookmark.Title, bookmark.Address);
        TBookmark& copy = kept[added];
        copy.Added = bookmark.Added;
        copy.Modified = bookmark.Modified;
        copy.Description = bookmark.Description;
        copy.Tags = bookmark.Tags;
        keptAs[index] = added;
    }
    return kept;
}

} // namespace

TBookmarkTree FavoritesAsBookmarks(TFavoritesStore& Store, TMSTreeNode* Folder, bool WorkingOnly,
                                   std::size_t* CutLeftOut) {
    if (!Folder)
        return {};
    Store.ListFoldersBelow({Folder});
    std::vector<TFolderToRead> toRead;
    TBookmarkTree tree = TreeShape(Store, Folder, WorkingOnly, toRead);
    std::vector<char> found(tree.Size(), false);
    // Every folder writes only to its own nodes.
    ForEachOnThreads(toRead.size(), MaxReaders,
                     [&](std::size_t Index) { ReadFolder(toRead[Index], tree, found); });
    if (CutLeftOut) {
        *CutLeftOut = 0;
        for (const TFolderToRead& read : toRead)
            *CutLeftOut += read.CutLeftOut;
    }
    return KeptBookmarks(tree, found, WorkingOnly);
}

TExportResult ExportBookmarks(TFavoritesStore& Store, TMSTreeNode* Folder,
                              const TExportChoice& Choice) {
    TExportResult result;
    const TBookmarkTree tree =
        FavoritesAsBookmarks(Store, Folder, Choice.WorkingOnly, &result.CutLeftOut);
    WriteFileAtomically(Choice.FileName, NetscapeFileText(tree));
    result.Links = tree.LinkCount();
    return result;
}

std::string ExportSummary(const TExportResult& Result, const TExportChoice& Choice) {
    std::string text = "Exported " + std::to_string(Result.Links) +
                       (Choice.WorkingOnly ? " working" : "") +
                       (Result.Links == 1 ? " link" : " links") + " to " + Choice.FileName + ".";
    if (Result.CutLeftOut > 0) {
        TCheckReason cut;
        cut.Kind = TReasonKind::rkAddressCut;
        text += "\nLeft out " + std::to_string(Result.CutLeftOut) +
                (Result.CutLeftOut == 1 ? " link: " : " links: ") + ReasonText(cut) + ".";
    }
    return text;
}
