#pragma once

// What the tree's tooltips and the status bar say about a row: a link's verdict in words with
// the reason of its last check, a folder's count of the verdicts below it, and what each icon
// means.

#include <cstdint>
#include <string>

class TFavoritesStore;
class TMSTreeNode;

// The icons and what they mean, in two lines.
extern const char* const IconLegend;

// A moment as the tooltips show it: local time, "2024-05-01 14:03".
std::string CheckTimeText(std::int64_t SecondsSince1970);

// The tooltip of a tree row. A link: its verdict in words (naming its icon), the reason, the
// final address when redirections led elsewhere (said as a move when every one was permanent),
// when it was checked. A folder: how many of the links listed below it (at any depth) are
// working, broken, blocked, not checkable and not checked yet, and the legend of the icons.
std::string RowToolTip(const TFavoritesStore& Store, const TMSTreeNode* Node);

// One line for the status bar about a link: the reason of its last check, or its verdict in
// words when no reason is known. Empty for a folder.
std::string LinkReasonLine(const TFavoritesStore& Store, const TMSTreeNode* Node);

// Why a link is not checked whose item path does not name its own file: "not checkable: a
// backslash in the name" (or a name no file can have, which only a data file brings). Such a
// link has no key of its own in the data files, since its path is that of another item (a
// backslash reads as a folder's end), so it is never checked and its verdict is kept on the tree
// alone, never under that key. Empty for every other node.
std::string UnkeepableLinkReason(const TFavoritesStore& Store, const TMSTreeNode* Node);
