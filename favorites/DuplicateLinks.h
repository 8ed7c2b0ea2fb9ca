#pragma once

// Finding bookmarks that lead to the same page: addresses are compared after the changes that
// never change the page they name (scheme and host in lower case, the scheme's default port
// dropped, an empty path taken as "/", the fragment dropped). The scheme itself and the query
// stay as they are: http and https, or two queries, may well be different pages.

#include "core/CheckResults.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The address as the duplicate search compares it. Text that is not of the form
// "scheme://authority..." only loses its fragment.
std::string NormalizedAddress(std::string_view Address);

struct TDuplicate {
    std::size_t Index; // the later address
    std::size_t First; // the earliest one it repeats
};

// Every address that repeats an earlier one, in the order given; empty addresses never count.
std::vector<TDuplicate> FindDuplicates(const std::vector<std::string>& Addresses);

// ---- Over the Favorites tree ----

class TFavoritesStore;
class TMSTreeNode;

struct TDuplicateLink {
    TMSTreeNode* Node;  // the later link
    TMSTreeNode* First; // the earliest link with the same address
};

// Every link whose address repeats an earlier link's in document order, over the whole
// Favorites folder: every folder is listed first (each folder on disk once, left closed), so
// links in folders never listed count as well.
std::vector<TDuplicateLink> GatherDuplicateLinks(TFavoritesStore& Store);

// What the last search found, for the tooltips: the item path of each repeat with the item path
// of the first link. Kept by path, not by node, so that a note can never outlive its node; a note
// whose shortcuts have since changed (renamed, deleted, edited) no longer shows.
class TDuplicateNotes {
public:
    void Replace(const TFavoritesStore& Store, const std::vector<TDuplicateLink>& Found);
    // "Same address as \News\first.url" for a noted repeat whose shortcut and the first's still
    // lead to the same page; empty otherwise.
    std::string NoteFor(const TFavoritesStore& Store, const TMSTreeNode* Node) const;

private:
    std::map<std::string, std::string, TCheckKeyLess> FFirstOf;
};
