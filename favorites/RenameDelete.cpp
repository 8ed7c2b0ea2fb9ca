#include "favorites/RenameDelete.h"

#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"
#include "platform/FileOps.h"

bool RenameItem(const TFavoritesScope& Scope, TMSTreeNode* Node, std::string& S,
                const TTidyDialogs& Dialogs) {
    if (!Node)
        return false;
    const auto refuse = [&](const char* Message) {
        Dialogs.ShowError(Message);
        S = Node->Text();
        return false;
    };
    // A name that is not one plain entry would move the item elsewhere or name its parent while
    // the tree still shows it in place; the root is the Favorites folder itself.
    if (!IsPlainName(S) || !ItemPathIsExact(Scope, Node))
        return refuse(MsgRenameError);

    const std::string oldItemPath = NodePath(Node, Node->Text(), Scope.RootNode);
    const std::string newItemPath = NodePath(Node, S, Scope.RootNode);
    const std::string from = DiskPath(Scope.FavoritesPath + oldItemPath);
    const std::string to = DiskPath(Scope.FavoritesPath + newItemPath);
    // Any item counts, folders too: two folders must never end up behind one node. The rename
    // itself refuses to replace as well, for an item that appears in between.
    if (AnyItemAt(to))
        return refuse(MsgItemExists);
    if (!RenameNoReplace(from, to).Ok)
        return refuse(MsgRenameError);

    // Only a link has a verdict. Links inside a renamed folder keep their old keys, which the
    // pruning at close drops; the user's exclusions below it go along with the folder.
    MoveRemembered(Scope, oldItemPath, newItemPath);
    return true;
}

int DeleteItems(const TFavoritesScope& Scope, TMSTreeNodes& Items,
                const std::vector<TMSTreeNode*>& Selection, const TTidyDialogs& Dialogs) {
    if (!Dialogs.Confirm(MsgConfirmDelete))
        return 0;
    // Held by item id, not by pointer: a node inside a folder deleted earlier is gone by the
    // time its turn comes.
    std::vector<TItemId> ids;
    ids.reserve(Selection.size());
    for (const TMSTreeNode* node : Selection)
        ids.push_back(node->ItemId());

    int deleted = 0;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        TMSTreeNode* node = Items.GetNode(*it);
        if (!node)
            continue;
        if (!ItemPathIsExact(Scope, node) ||
            !MoveToTrash(DiskPath(ItemFullPath(Scope, node, node->Text()))).Ok) {
            Dialogs.ShowError(MsgDeleteError);
            break;
        }
        // Forgotten only once the item is safely in the trash, so a failure loses nothing.
        ForgetRemembered(Scope, NodePath(node, node->Text(), Scope.RootNode));
        node->Delete();
        ++deleted;
    }
    return deleted;
}
