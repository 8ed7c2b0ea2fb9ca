#pragma once

// Filling the tree from the Favorites folder on disk. A refresh lists only the top level and
// gives every folder a placeholder child, so that it shows an expand button; the folder is
// listed when it is first expanded. While a check of all links runs, folders are listed to their
// full depth at once instead. After a listing the remembered check results go back on the links.
//
// Paths here keep the backslash as separator, as item paths do; the disk is reached through
// DiskPath. Entries come in listing order (platform/ListingOrder.h: names compared without
// case, folders and links mixed), names keep their case, and every entry that is not a folder
// is shown as a link.

#include "favorites/FolderId.h"
#include "treeview/MSTreeNode.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

// The child that gives an unlisted folder its expand button.
inline constexpr const char* PlaceholderText = "mosswick_temp_node";

// The remembered verdict (an image index) for an item path, if there is one.
using TResultLookup = std::function<std::optional<std::int32_t>(const std::string& ItemPath)>;

// What a listing needs to know: where the folder is, what is remembered, and what the program is
// doing meanwhile (starting, checking links).
struct TTreeLoadContext {
    std::string FavoritesPath;
    TMSTreeNode* RootNode = nullptr;
    TResultLookup LookUp; // empty: nothing is remembered
    bool StartingUp = false;
    bool CheckAllMarked = false;      // a check of all links is handing out links
    bool CheckSelectedMarked = false; // a check of selected links is running
};

// A first child with exactly this text ("mosswick_temp_node" or "temp", case counts) stands for
// a folder that has not been listed yet.
bool IsPlaceholder(const TMSTreeNode* Node);

// Lists the folder of Pattern (a folder path, a backslash and a name mask, "*.*" for all) as
// children of Parent. Folders get the folder images (imgFolderClosed, imgFolderOpen when
// selected) and, unless ListAll, one placeholder child; with ListAll their whole content is
// listed now, each folder on disk at most once: a folder reached again (through a link back up,
// or a second link to it) is shown but not entered. Files become links showing "not tested"
// (imgLinkUnchecked), their name without the extension as text. Names beginning with "." are
// skipped, and so are names holding a backslash, which no item path could tell apart from a
// sub-folder. A folder that does not exist or cannot be read adds nothing.
void ScanFolder(TMSTreeNodes& Items, const std::string& Pattern, TMSTreeNode* Parent, bool ListAll);

// The refresh without its view part: removes every node, adds the top node for the Favorites
// folder, lists its top level and, unless starting up or checking all links, puts the remembered
// results back. Redrawing is suspended meanwhile. RootNode becomes the new top node as soon as it
// exists (nil before), so it never names a removed node, also when the listing fails. Returns it.
TMSTreeNode* RefreshTree(TMSTreeNodes& Items, const TTreeLoadContext& Context,
                         TMSTreeNode*& RootNode);

// The tree is about to expand Node: a folder still holding its placeholder is listed from disk
// (its children replaced); then, after start-up, the remembered results go back on every node,
// and links left showing "checking" while no check runs go back to "not tested". Nothing at all
// while a check of all links runs.
void ListOnExpanding(TMSTreeNodes& Items, TMSTreeNode* Node, const TTreeLoadContext& Context);

// The listing part of ListOnExpanding alone, for a caller that opens many folders in a row and
// puts the results back once at the end (PutBackAfterExpanding), so that a run of openings does
// not walk the whole tree each time.
void ListUnlistedFolder(TMSTreeNodes& Items, TMSTreeNode* Node, const TTreeLoadContext& Context);

// For a walk that opens many folders in a row ("Expand node full"), in place of the expanding
// event's listing: lists Node's folder, whose full path (backslashes) is Folder, when Node still
// holds its placeholder and List is set, and tells whether the walk may go into it. False when
// the walk has been in that folder on disk before (Visited), reached through another link:
// Node is then left as it is. A folder that cannot be read loses its placeholder, as on
// expanding, and may be entered. One opening of the folder serves both.
bool ListFolderOfWalk(TMSTreeNodes& Items, TMSTreeNode* Node, const std::string& Folder, bool List,
                      TVisitedFolders& Visited);

// What ListOnExpanding does after the listing: the remembered results back on every node, links
// left showing "checking" while no check runs back to "not tested". Not while starting up or
// while a check of all links runs.
void PutBackAfterExpanding(TMSTreeNodes& Items, const TTreeLoadContext& Context);

// Puts the remembered verdict back on Node when Node shows a verdict (not tested, working,
// broken, not checkable or blocked); a folder and a link being checked keep their images. Only
// such a verdict is put back (IsVerdictImage): any other number a data file holds is left out.
void PutBackCheckResult(TMSTreeNode* Node, const TMSTreeNode* RootNode,
                        const TResultLookup& LookUp);

// The same for every node of the tree, in document order.
void PutBackCheckResults(const TMSTreeNodes& Items, const TMSTreeNode* RootNode,
                         const TResultLookup& LookUp);

// Counts every entry below Folder, at any depth, that is not a folder and whose name does not
// begin with "." (nor holds a backslash). Each folder on disk is counted once, however many links
// lead to it; unreadable folders add nothing. A stop request ends the count early (its number
// then means nothing).
int CountItems(const std::string& Folder, std::stop_token Stop = {});

// The main window's caption after a count: "Bookmarks  : " Count " items".
std::string BookmarksCaption(int Count);
