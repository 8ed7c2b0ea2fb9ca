#pragma once

// What the tree's tooltips and the status bar say about a row, from what the store remembers
// of it; the words are those of core/VerdictWords.h.

#include <string>

class TFavoritesStore;
class TMSTreeNode;

// The tooltip of a tree row. A link: its verdict in words (naming its icon), the reason, the
// final address when redirections led elsewhere (said as a move when every one was permanent),
// when it was checked, its history; a link the user excluded says so instead. A folder: how many
// of the links listed below it (at any depth) are working, broken, blocked, not checkable and not
// checked yet, whether the user excluded it, and the legend of the icons.
std::string RowToolTip(const TFavoritesStore& Store, const TMSTreeNode* Node);

// One line for the status bar about a link: the reason of its last check and its history, or its
// verdict in words when no reason is known, or that the user excluded it. Empty for a folder.
std::string LinkReasonLine(const TFavoritesStore& Store, const TMSTreeNode* Node);

// Why a link is not checked whose item path does not name its own file: "not checkable: a
// backslash in the name" (or a name no file can have, which only a data file brings). Such a
// link has no key of its own in the data files, since its path is that of another item (a
// backslash reads as a folder's end), so it is never checked and its verdict is kept on the tree
// alone, never under that key. Empty for every other node.
std::string UnkeepableLinkReason(const TFavoritesStore& Store, const TMSTreeNode* Node);
