#pragma once

// "Don't check": the user's choice to leave links alone (an intranet page, a site behind a
// login). Every run passes them over, and the tree shows them as not checkable.

#include <vector>

class TFavoritesStore;
class TMSTreeNode;

// True when every item of Selection is excluded, by its own choice or by a folder above it: the
// entry then shows as checked. False for an empty selection.
bool AllExcluded(const TFavoritesStore& Store, const std::vector<TMSTreeNode*>& Selection);

struct TExclusionChange {
    bool Excluded = false; // the items are excluded now
    int Changed = 0;       // items whose own exclusion was added or taken back
    int StillCovered = 0;  // items taken back that a folder above still excludes
};

// The toggle over Selection: unless every item is excluded already, excludes them all; else
// takes back their own exclusions (an item inside an excluded folder stays excluded). The top
// node and items whose path does not name them exactly are passed over. The links at and below
// each item then show what the store makes of them (see ShowExclusionMarks).
TExclusionChange ToggleExclusions(TFavoritesStore& Store,
                                  const std::vector<TMSTreeNode*>& Selection);

// Node's link, or every link below the folder Node, shows its verdict as the store gives it
// (ShownVerdict): not checkable when excluded, else its remembered verdict, or not checked when
// none is remembered. A link being checked keeps its mark.
void ShowExclusionMarks(TFavoritesStore& Store, TMSTreeNode* Node);
