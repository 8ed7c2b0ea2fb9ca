#pragma once

// The walk that lists every folder below a node, for "Expand node full", the gathering
// commands and a check of all links.

#include "favorites/ItemCommands.h"

#include <functional>

// Goes through Node and every folder below it in document order, each listed (unless
// ListFolders is off, as while a check of all links runs and every folder is listed already)
// before the walk goes into it and then handed to OpenFolder, so the whole subtree ends up
// loaded. Each folder on disk is entered once: a folder reached again through a link (back up
// to an ancestor, or a second link to the same folder) is shown but not entered. The walk costs
// one step per node, and calls KeepAnswering (when given) once the first folder is open and then
// every few tens of milliseconds, with the tree's redrawing let through, so that a window can
// redraw.
void OpenFoldersBelow(const TFavoritesScope& Scope, TMSTreeNode* Node, bool ListFolders,
                      const std::function<void(TMSTreeNode* Folder)>& OpenFolder,
                      const std::function<void()>& KeepAnswering = {});
