#pragma once

// Gathering every link whose last verdict is broken, across the whole Favorites tree, also
// below folders that have not been listed yet.

#include <vector>

class TFavoritesStore;
class TMSTreeNode;

// Every link showing the broken verdict, in document order. First every folder on the way to a
// shortcut remembered as broken (and not excluded) is listed and opened, each once and from the
// top down, its links with their remembered verdicts, so the whole folder counts, not only what
// happens to be listed. The verdicts go back once at the end, not after each folder, which would
// make many broken links cost the square of their number.
std::vector<TMSTreeNode*> GatherBrokenLinks(TFavoritesStore& Store);
