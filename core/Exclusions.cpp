#include "core/Exclusions.h"

#include <vector>

namespace {

// True when Key names an item inside the folder whose item path is Folder, at any depth: it
// begins with Folder (letter case aside) and a backslash. Such keys follow one another in the
// set's order, from Folder and a backslash on.
bool IsKeyBelow(std::string_view Key, std::string_view Folder) {
    if (Key.size() <= Folder.size() + 1 || Key[Folder.size()] != '\\')
        return false;
    // A letter folds to one of the same length, so the folder's part of Key is as long as Folder.
    const std::string_view head = Key.substr(0, Folder.size());
    const TCheckKeyLess less;
    return !less(head, Folder) && !less(Folder, head);
}

} // namespace

bool TExclusions::Toggle(const std::string& Key) {
    if (Contains(Key)) {
        Remove(Key);
        return false;
    }
    Add(Key);
    return true;
}

bool TExclusions::Add(const std::string& Key) {
    if (FKeys.empty() || FKeys.key_comp()(*FKeys.rbegin(), Key)) {
        // Read from a file in key order: each goes to the end with one comparison.
        FKeys.emplace_hint(FKeys.end(), Key);
        return true;
    }
    return FKeys.insert(Key).second;
}

void TExclusions::Remove(std::string_view Key) {
    if (const auto it = FKeys.find(Key); it != FKeys.end())
        FKeys.erase(it);
}

bool TExclusions::Covers(std::string_view Key) const {
    if (FKeys.empty())
        return false;
    if (Contains(Key))
        return true;
    // Every folder on the way: "\A\B\c.url" asks for "\A" and "\A\B".
    for (auto slash = Key.find('\\', 1); slash != std::string_view::npos;
         slash = Key.find('\\', slash + 1))
        if (Contains(Key.substr(0, slash)))
            return true;
    return false;
}

void TExclusions::Move(std::string_view Key, const std::string& NewKey) {
    std::vector<std::string> moved;
    if (const auto self = FKeys.find(Key); self != FKeys.end()) {
        moved.push_back(NewKey);
        FKeys.erase(self);
    }
    auto it = FKeys.lower_bound(std::string(Key) + "\\");
    while (it != FKeys.end() && IsKeyBelow(*it, Key)) {
        moved.push_back(NewKey + it->substr(Key.size()));
        it = FKeys.erase(it);
    }
    // An entry already under a new key (a stale one, perhaps in other letter case) gives way.
    for (std::string& key : moved) {
        FKeys.erase(key);
        FKeys.insert(std::move(key));
    }
}

void TExclusions::Forget(std::string_view Key) {
    Remove(Key);
    auto it = FKeys.lower_bound(std::string(Key) + "\\");
    while (it != FKeys.end() && IsKeyBelow(*it, Key))
        it = FKeys.erase(it);
}
