#pragma once

// Moving a link into another folder by drag and drop, on disk and in the tree.

#include "favorites/ItemCommands.h"

// Whether a drag of the tree's selected node may go on: links can be moved, folders cannot.
bool CanDragItem(const TMSTreeNode* Selected);

// The folder a drop on Target puts an item into: Target when it is a folder, else its parent
// (so a drop on a link at the top level targets the Favorites folder itself).
TMSTreeNode* DropFolder(TMSTreeNode* Target);

// Moves the shortcut file of link Item into the folder of Folder and re-keys its remembered
// verdict. Never replaces: when Folder already holds an item of that name, or already holds
// Item, the user reads "Error moving Item!" and nothing changes. Leaves the tree alone.
bool MoveItem(const TFavoritesScope& Scope, TMSTreeNode* Folder, TMSTreeNode* Item,
              const TTidyDialogs& Dialogs);

// The drop of Item on Target: moves the file, then puts a new node for it at the end of the
// target folder's children, showing its remembered verdict, and deletes Item's node. Returns the
// new node, or nil when nothing moved (no target, a folder dragged, the move failed).
TMSTreeNode* DropItem(const TFavoritesScope& Scope, TMSTreeNodes& Items, TMSTreeNode* Target,
                      TMSTreeNode* Item, const TTidyDialogs& Dialogs);
