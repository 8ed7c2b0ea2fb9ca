/*
 * Turns tree nodes into disk paths, judges whether such a path can be relied on to name the node's
 * own item, and keeps the remembered verdicts and reasons under the same item path as keys.
 */
#include "favorites/ItemCommands.h"

#include "core/LinkImage.h"
#include "favorites/NodePaths.h"

#include <sys/stat.h>

std::string ItemFullPath(const TFavoritesScope& Scope, const TMSTreeNode* Node,
                         const std::string& Name) {
    return Scope.FavoritesPath + NodePath(Node, Name, Scope.RootNode);
}

bool IsPlainName(std::string_view Name) {
    // The explicit length 3 keeps the NUL in the searched set; built from the bare literal, the
    // view would stop before it.
    return !Name.empty() && Name != "." && Name != ".." &&
           Name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool ItemPathIsExact(const TFavoritesScope& Scope, const TMSTreeNode* Node) {
    return ItemPathIsExact(Scope.RootNode, Node);
}

bool ItemPathIsExact(const TMSTreeNode* RootNode, const TMSTreeNode* Node) {
    // The same walk as the item path's: up to the first ancestor that carries the root's text.
    if (!Node || !RootNode || Node == RootNode)
        return false;
    if (!IsPlainName(Node->Text()))
        return false;
    for (const TMSTreeNode* parent = Node->Parent(); parent; parent = parent->Parent()) {
        // Tested before the name check, so the ancestor that ends the path may itself have a name
        // that is not plain.
        if (EndsItemPath(parent, RootNode))
            return true;
        if (!IsPlainName(parent->Text()))
            return false;
    }
    return true;
}

bool AnyItemAt(const std::string& Path) {
    struct stat info {};
    // lstat looks at a link itself, not its target; any failure, such as a parent folder that may
    // not be searched, also gives false.
    return !Path.empty() && ::lstat(Path.c_str(), &info) == 0;
}

void MoveRemembered(const TFavoritesScope& Scope, std::string_view OldItemPath,
                    const std::string& NewItemPath) {
    Scope.CheckResults.ChangeKey(OldItemPath, NewItemPath);
    if (Scope.CheckReasons)
        Scope.CheckReasons->ChangeKey(OldItemPath, NewItemPath);
}

void ForgetRemembered(const TFavoritesScope& Scope, std::string_view ItemPath) {
    Scope.CheckResults.Remove(ItemPath);
    if (Scope.CheckReasons)
        Scope.CheckReasons->Remove(ItemPath);
}
