#include "browsers/FavoritesExport.h"

#include "browsers/NetscapeFile.h"
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "favorites/UrlEditing.h"
#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"

#include <sys/stat.h>
#include <vector>

namespace {

// The time of the file or folder at the disk path Path; 0 when there is none.
TBookmarkTime ModifiedTime(const std::string& Path) {
    struct stat info {};
    return ::stat(Path.c_str(), &info) == 0 ? static_cast<TBookmarkTime>(info.st_mtime) : 0;
}

bool IsWorking(const TFavoritesStore& Store, const std::string& ItemPath) {
    const std::optional<std::int32_t> verdict = Store.CheckResults().LookUp(ItemPath);
    return verdict && *verdict == imgLinkOk;
}

// One folder of the walk: its node, its item path, and the bookmark folder it became.
struct TExportLevel {
    const TMSTreeNode* Node;
    std::string ItemPath;
    std::size_t Bookmark;
};

} // namespace

TBookmarkTree FavoritesAsBookmarks(TFavoritesStore& Store, TMSTreeNode* Folder, bool WorkingOnly) {
    TBookmarkTree tree;
    if (!Folder)
        return tree;
    OpenFoldersBelow(Store.Scope(), Folder, true, [](TMSTreeNode* /*Listed*/) {});
    PutBackCheckResults(Store.Items(), Store.RootNode(),
                        [&](const std::string& Key) { return Store.CheckResults().LookUp(Key); });
    const std::string& favorites = Store.FavoritesPath();
    std::vector<TExportLevel> levels{
        {Folder, Folder == Store.RootNode() ? std::string() : Store.ItemPath(Folder),
         TBookmarkTree::Root}};
    const TMSTreeNode* node = Folder->GetFirstChild();
    while (!levels.empty()) {
        if (!node) {
            node = levels.back().Node->GetNextSibling();
            levels.pop_back();
            if (levels.size() == 0)
                break;
            continue;
        }
        const TExportLevel& level = levels.back();
        if (IsPlaceholder(node) || !IsPlainName(node->Text())) {
            node = node->GetNextSibling();
            continue;
        }
        if (IsFolderNode(node)) {
            std::string itemPath = level.ItemPath + "\\" + node->Text();
            const std::size_t added = tree.AddFolder(level.Bookmark, node->Text());
            tree[added].Added = ModifiedTime(DiskPath(favorites + itemPath));
            levels.push_back({node, std::move(itemPath), added}); // invalidates level
            node = node->GetFirstChild();
            continue;
        }
        const std::string itemPath = level.ItemPath + "\\" + node->Text() + ".url";
        if (!WorkingOnly || IsWorking(Store, itemPath)) {
            const std::string file = favorites + itemPath;
            const std::size_t link = tree.AddLink(level.Bookmark, node->Text(), ReadURLFile(file));
            tree[link].Added = ModifiedTime(DiskPath(file));
        }
        node = node->GetNextSibling();
    }
    return WorkingOnly ? WithoutEmptyFolders(tree) : tree;
}

std::size_t ExportBookmarks(TFavoritesStore& Store, TMSTreeNode* Folder,
                            const TExportChoice& Choice) {
    const TBookmarkTree tree = FavoritesAsBookmarks(Store, Folder, Choice.WorkingOnly);
    WriteFileAtomically(Choice.FileName, NetscapeFileText(tree));
    return tree.LinkCount();
}

TBookmarkTree WithoutEmptyFolders(const TBookmarkTree& Tree) {
    // Children come after their parents in the table, so one pass from the end tells each
    // folder whether anything below it is a link.
    std::vector<bool> holdsLink(Tree.Size(), false);
    for (std::size_t index = Tree.Size(); index-- > 1;)
        if (Tree[index].Kind == TBookmarkKind::Link || holdsLink[index])
            holdsLink[Tree[index].Parent] = true;
    TBookmarkTree kept;
    std::vector<std::size_t> keptAs(Tree.Size(), TBookmarkTree::Root);
    for (std::size_t index = 1; index < Tree.Size(); ++index) {
        const TBookmark& bookmark = Tree[index];
        if (bookmark.Kind == TBookmarkKind::Folder && !holdsLink[index])
            continue;
        const std::size_t parent = keptAs[bookmark.Parent];
        const std::size_t added = bookmark.Kind == TBookmarkKind::Folder
                                      ? kept.AddFolder(parent, bookmark.Title)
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
