#pragma once

// Renaming one item and deleting the selected ones, on disk and in the tree.

#include "favorites/ItemCommands.h"

#include <string>
#include <vector>

// The in-place edit of Node ended with the text S. Renames Node's file or folder on disk and
// moves a link's remembered verdict to its new item path; the tree then gives Node the text S.
// When the rename cannot be done the user reads why, S is set back to Node's text and nothing
// changes. Never replaces another item: any item already at the new path refuses the rename.
bool RenameItem(const TFavoritesScope& Scope, TMSTreeNode* Node, std::string& S,
                const TTidyDialogs& Dialogs);

// Asks once, then moves the items of Selection (the multi-selection in the order of selecting)
// to the trash, the last selected first, and deletes their nodes. A node that went with a
// folder deleted before it is not taken again. The first item that cannot go ends the command
// with a message; it and the items not yet taken stay, on disk, in the tree and in
// CheckResults. Returns the number of items deleted.
int DeleteItems(const TFavoritesScope& Scope, TMSTreeNodes& Items,
                const std::vector<TMSTreeNode*>& Selection, const TTidyDialogs& Dialogs);
