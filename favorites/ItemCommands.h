#pragma once

// What the commands that change the Favorites folder on disk (rename, delete, move, address
// editing) share: the folder they work in, the way they talk to the user, and the rules that
// keep a node and the item it names on disk the same thing.

#include "core/CheckReasons.h"
#include "core/CheckResults.h"
#include "favorites/NodePaths.h"
#include "treeview/MSTreeNode.h"

#include <functional>
#include <string>
#include <string_view>

// The texts the user reads.
inline constexpr const char* MsgItemExists = "A Item with this name already exists...";
inline constexpr const char* MsgRenameError = "Error renaming file!";
inline constexpr const char* MsgDeleteError = "Error deleting Item!";
inline constexpr const char* MsgMoveError = "Error moving Item!";
inline constexpr const char* MsgConfirmDelete = "Sure to delete this Item ?";

// The Favorites folder as the tree shows it, and the remembered verdicts (with their reasons,
// when the caller keeps them) kept in step with it.
struct TFavoritesScope {
    const std::string& FavoritesPath;
    const TMSTreeNode* RootNode;
    TCheckResults& CheckResults;
    TCheckReasons* CheckReasons = nullptr;
};

// A shortcut moved from OldItemPath to NewItemPath: its verdict and reason go along.
void MoveRemembered(const TFavoritesScope& Scope, std::string_view OldItemPath,
                    const std::string& NewItemPath);
// A shortcut is gone: its verdict and reason are forgotten.
void ForgetRemembered(const TFavoritesScope& Scope, std::string_view ItemPath);

// How a command speaks to the user; the window gives it message boxes, tests answer for the
// user.
struct TTidyDialogs {
    // An error of an on-disk command: a box titled "Error" with the error icon and one
    // "Cancel" button.
    std::function<void(const std::string& Text)> ShowError;
    // A question titled "Confirm" with the buttons "&Yes" and "Cancel"; true only for Yes
    // (closing the box counts as Cancel).
    std::function<bool(const std::string& Text)> Confirm;
};

// FavoritesPath followed by the item path of Node as if its text were Name.
std::string ItemFullPath(const TFavoritesScope& Scope, const TMSTreeNode* Node,
                         const std::string& Name);

// A name that stays one entry of its own folder: not empty, not "." or "..", and free of "/",
// "\" (the separator of item paths) and NUL.
bool IsPlainName(std::string_view Name);

// True when every text on the way from Node up to the root is a plain name, so that its item
// path names exactly the item the tree shows. A name read from disk may hold a "\", which the
// item path would turn into a separator and so point at another item.
bool ItemPathIsExact(const TFavoritesScope& Scope, const TMSTreeNode* Node);
// The same for a node of the tree whose top node for the Favorites folder is RootNode.
bool ItemPathIsExact(const TMSTreeNode* RootNode, const TMSTreeNode* Node);

// True when anything at all (file, folder, link, even a dangling one) is at the disk path Path.
bool AnyItemAt(const std::string& Path);
