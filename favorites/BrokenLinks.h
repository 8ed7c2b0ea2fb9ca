#pragma once

// Gathering every link whose last verdict is broken, across the whole Favorites tree, also
// below folders that have not been listed yet.

#include <vector>

class TFavoritesStore;
class TMSTreeNode;

// Every link showing the broken verdict, in document order. First every folder on the way to a
// shortcut remembered as broken is listed and opened, its links with their remembered verdicts,
// so the whole folder counts, not only what happens to be listed.
std::vector<TMSTreeNode*> GatherBrokenLinks(TFavoritesStore& Store);
