#pragma once

// Gathering every link whose last verdict is broken, across the whole Favorites tree, also
// below folders that have not been listed yet.

#include <functional>
#include <vector>

class TFavoritesStore;
class TMSTreeNode;
struct TListingState;

// Opens Folder: lists it when it still holds its placeholder, so its links (with their
// remembered verdicts) are in the tree. The window expands it; tests list it directly.
using TOpenFolder = std::function<void(TMSTreeNode* Folder)>;

// Every link showing the broken verdict, in document order. First every folder on the way to a
// shortcut remembered as broken is opened through OpenFolder, each once and from the top down,
// so the whole folder counts, not only what happens to be listed. The folders are opened in one
// run of the store's ListingManyFolders: the remembered results go back once at the end, not
// after each folder, which would make many broken links cost the square of their number.
std::vector<TMSTreeNode*> GatherBrokenLinks(TFavoritesStore& Store, const TOpenFolder& OpenFolder,
                                            const std::function<TListingState()>& CurrentState);
