#pragma once

// What a selection stands for when a command acts on links: a selected folder stands for every
// link below it, at any depth.

#include <vector>

class TFavoritesStore;
class TMSTreeNode;

// The links of Selections, in its order: a link as it is; for a folder, every link below it in
// document order, its folders listed first (each folder on disk once; their remembered verdicts
// put back once at the end) so that links in folders never opened count as well. Each link
// comes once, also when it is selected itself and lies in a selected folder.
std::vector<TMSTreeNode*> LinksOfSelection(TFavoritesStore& Store,
                                           const std::vector<TMSTreeNode*>& Selections);
