#include "favorites/MoveItem.h"

#include "core/LinkImage.h"
#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"
#include "platform/FileOps.h"

bool CanDragItem(const TMSTreeNode* Selected) {
    return Selected && !IsFolderNode(Selected);
}

TMSTreeNode* DropFolder(TMSTreeNode* Target) {
    if (!Target)
        return nullptr;
    return IsFolderNode(Target) ? Target : Target->Parent();
}

bool MoveItem(const TFavoritesScope& Scope, TMSTreeNode* Folder, TMSTreeNode* Item,
              const TTidyDialogs& Dialogs) {
    const bool intoRoot = Folder == Scope.RootNode;
    if (!Folder || !IsFolderNode(Folder) || !CanDragItem(Item) || Item->Parent() == Folder ||
        !ItemPathIsExact(Scope, Item) || (!intoRoot && !ItemPathIsExact(Scope, Folder))) {
        Dialogs.ShowError(MsgMoveError);
        return false;
    }
    // The root's own item path is the folder's full path, not a relative one: the Favorites
    // folder is the empty prefix.
    const std::string folderItemPath =
        intoRoot ? std::string() : NodePath(Folder, Folder->Text(), Scope.RootNode);
    const std::string oldItemPath = NodePath(Item, Item->Text(), Scope.RootNode);
    const std::string newItemPath = LinkItemPath(folderItemPath, Item->Text());
    // One call that either moves the file or changes nothing; an item of the same name in the
    // target folder makes it fail rather than be overwritten.
    if (!RenameNoReplace(DiskPath(Scope.FavoritesPath + oldItemPath),
                         DiskPath(Scope.FavoritesPath + newItemPath))
             .Ok) {
        Dialogs.ShowError(MsgMoveError);
        return false;
    }
    MoveRemembered(Scope, oldItemPath, newItemPath);
    return true;
}

TMSTreeNode* DropItem(const TFavoritesScope& Scope, TMSTreeNodes& Items, TMSTreeNode* Target,
                      TMSTreeNode* Item, const TTidyDialogs& Dialogs) {
    TMSTreeNode* folder = DropFolder(Target);
    if (!folder || !CanDragItem(Item))
        return nullptr;
    if (!MoveItem(Scope, folder, Item, Dialogs))
        return nullptr;
    // The new node goes last in the folder, also after the placeholder of a folder not listed
    // yet: listing it later rebuilds its children from the disk, where the link now is.
    TMSTreeNode* moved = Items.AddChild(folder, Item->Text());
    moved->SetImageIndex(imgLinkUnchecked);
    moved->SetSelectedIndex(imgLinkUnchecked);
    Item->Delete();
    // The results come from a file; only a verdict may become a link's image (a folder's image
    // would make the commands take the link for a folder).
    const auto verdict = ShownVerdict(Scope.CheckResults, Scope.Exclusions,
                                      NodePath(moved, moved->Text(), Scope.RootNode));
    if (verdict && IsVerdictImage(*verdict)) {
        moved->SetImageIndex(*verdict);
        moved->SetSelectedIndex(*verdict);
    }
    return moved;
}
