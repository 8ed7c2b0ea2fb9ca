#include "favorites/FindLinks.h"

#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"

#include <QString>
#include <algorithm>

namespace {

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v';
}

bool IsAscii(std::string_view Text) {
    return std::all_of(Text.begin(), Text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Every node that stands for a link, as the searches take them.
bool IsLink(const TMSTreeNode* Node) {
    return !IsFolderNode(Node) && !IsPlaceholder(Node);
}

// Lists what is not listed yet. A tree listed in full is left alone: listing puts every
// remembered verdict back, which would undo the marks of a check of all links under way.
void ListUnlistedFolders(TFavoritesStore& Store) {
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (IsPlaceholder(node)) {
            Store.ListEveryFolder();
            return;
        }
}

} // namespace

std::string FoldedForFind(std::string_view Text) {
    if (IsAscii(Text)) {
        // Most names and nearly every address: no need to go through UTF-16.
        std::string folded(Text);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()))
        .toCaseFolded()
        .toStdString();
}

TFindWords::TFindWords(std::string_view Typed) {
    std::size_t at = 0;
    while (at < Typed.size()) {
        while (at < Typed.size() && IsBlank(Typed[at]))
            ++at;
        std::size_t end = at;
        while (end < Typed.size() && !IsBlank(Typed[end]))
            ++end;
        if (end > at)
            FWords.push_back(FoldedForFind(Typed.substr(at, end - at)));
        at = end;
    }
}

bool TFindWords::HeldBy(std::string_view Name,
                        const std::function<std::string()>& Address) const {
    if (FWords.empty())
        return false;
    const std::string name = FoldedForFind(Name);
    std::string address;
    bool addressRead = false;
    for (const std::string& word : FWords) {
        if (name.find(word) != std::string::npos)
            continue;
        if (!addressRead) {
            address = FoldedForFind(Address());
            addressRead = true;
        }
        if (address.find(word) == std::string::npos)
            return false;
    }
    return true;
}

std::vector<TMSTreeNode*> FindLinks(TFavoritesStore& Store, std::string_view Typed) {
    const TFindWords words(Typed);
    if (words.Empty() || !Store.RootNode())
        return {};
    ListUnlistedFolders(Store);
    std::vector<TMSTreeNode*> found;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (IsLink(node) && words.HeldBy(node->Text(), [&] { return Store.ReadURL(node); }))
            found.push_back(node);
    return found;
}

TMSTreeNode* FindNextLink(TFavoritesStore& Store, std::string_view Typed,
                          const TMSTreeNode* After) {
    const TFindWords words(Typed);
    if (words.Empty() || !Store.RootNode())
        return nullptr;
    ListUnlistedFolders(Store);
    TMSTreeNode* first = Store.Items().GetFirstNode();
    TMSTreeNode* start = After ? After->GetNext() : first;
    if (!start)
        start = first;
    TMSTreeNode* node = start;
    do {
        if (IsLink(node) && words.HeldBy(node->Text(), [&] { return Store.ReadURL(node); }))
            return node;
        node = node->GetNext();
        if (!node)
            node = first;
    } while (node != start);
    return nullptr;
}
