#pragma once

// Finding bookmarks by what the user remembers of them: words of their name or of their address,
// compared without regard to case, across the whole Favorites tree, also below folders that have
// not been listed yet.

#include <string>
#include <string_view>
#include <vector>

class TFavoritesStore;
class TMSTreeNode;

// What the user typed, as the words a search looks for: split at blanks, each folded for a
// comparison without case (Unicode case folding, so "É" finds "é").
class TFindWords {
public:
    explicit TFindWords(std::string_view Typed);

    bool Empty() const { return FWords.empty(); }
    // True when each word is held by Name or by Address (a text without words holds none).
    bool HeldBy(std::string_view Name, std::string_view Address) const;
    // True when Name alone holds them all: the address need not be read.
    bool HeldByName(std::string_view Name) const { return HeldBy(Name, {}); }

private:
    std::vector<std::string> FWords; // folded, UTF-8
};

// Text folded as TFindWords folds its words.
std::string FoldedForFind(std::string_view Text);

// Every link of the tree whose name or address holds every word of Typed, in document order.
// The folders not listed yet are listed first, through the store, and left closed; a tree with
// none is left as it is (its verdicts are not put back, which a check of all links would mind).
// Only the links whose names do not hold the words have their shortcut files read, on a few
// threads at once for a large tree. Nothing for Typed without words.
std::vector<TMSTreeNode*> FindLinks(TFavoritesStore& Store, std::string_view Typed);

// The first link after After in document order whose name or address holds every word of
// Typed, starting again at the top past the last node (After itself last of all; nil: from the
// top). Folders not listed yet are listed first, as FindLinks lists them. Nil when no link does.
TMSTreeNode* FindNextLink(TFavoritesStore& Store, std::string_view Typed, const TMSTreeNode* After);
