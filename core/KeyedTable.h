#pragma once

// What the program remembers per item beside the verdicts (reasons, history, exclusions) is kept
// under item paths with the letter-case rules of the check results, in key order, so that the
// files written from it come out sorted and read back in one pass.

#include "core/CheckResults.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// True when Key names an item inside the folder whose item path is Folder, at any depth: it
// begins with Folder (letter case aside) and a backslash.
bool IsKeyBelow(std::string_view Key, std::string_view Folder);

// The key of a map's or a set's element, and of a node extracted from either.
inline const std::string& KeyOf(const std::string& Key) {
    return Key;
}
template <class TValue>
const std::string& KeyOf(const std::pair<const std::string, TValue>& Entry) {
    return Entry.first;
}
template <class TNode> std::string& NodeKey(TNode& Node) {
    if constexpr (requires { Node.key(); })
        return Node.key();
    else
        return Node.value();
}

// The entries of Table (a map or set ordered by TCheckKeyLess) for the folder Folder itself and
// everything below it move under NewFolder, as a rename of the folder on disk moves its items.
// Entries already under the new keys (stale ones of items that were there before) give way.
template <class TTable>
void MoveKeysOfFolder(TTable& Table, std::string_view Folder, const std::string& NewFolder) {
    std::vector<typename TTable::node_type> moved;
    if (const auto self = Table.find(Folder); self != Table.end())
        moved.push_back(Table.extract(self));
    const std::string below = std::string(Folder) + "\\";
    for (auto it = Table.lower_bound(below); it != Table.end() && IsKeyBelow(KeyOf(*it), Folder);)
        moved.push_back(Table.extract(it++));
    for (auto& node : moved) {
        std::string& key = NodeKey(node);
        key = NewFolder + key.substr(Folder.size());
        Table.erase(key);
        Table.insert(std::move(node));
    }
}

// Drops the entries of Folder itself and of everything below it.
template <class TTable> void RemoveKeysOfFolder(TTable& Table, std::string_view Folder) {
    if (const auto self = Table.find(Folder); self != Table.end())
        Table.erase(self);
    const std::string below = std::string(Folder) + "\\";
    auto it = Table.lower_bound(below);
    while (it != Table.end() && IsKeyBelow(KeyOf(*it), Folder))
        it = Table.erase(it);
}

// A value per item path: at most one entry per key, keys that differ only in letter case being
// one key.
template <class TValue> class TKeyedTable {
public:
    using TEntries = std::map<std::string, TValue, TCheckKeyLess>;

    // Stores Value under Key, replacing a value already there.
    void Record(const std::string& Key, TValue Value) {
        FEntries.insert_or_assign(Key, std::move(Value));
    }
    // Adds unless the key is present; true if added.
    bool Add(const std::string& Key, TValue Value) {
        // The files are written in key order: a key after the last one goes to the end with one
        // comparison, so reading a whole file stays linear.
        if (FEntries.empty() || FEntries.key_comp()(FEntries.rbegin()->first, Key)) {
            FEntries.emplace_hint(FEntries.end(), Key, std::move(Value));
            return true;
        }
        return FEntries.try_emplace(Key, std::move(Value)).second;
    }
    // Adds the entries of Other whose keys are not known yet; those already known win.
    void AddUnknown(TKeyedTable&& Other) {
        if (FEntries.empty()) {
            FEntries = std::move(Other.FEntries); // the usual start: nothing known yet
            return;
        }
        for (auto& [key, value] : Other.FEntries)
            Add(key, std::move(value));
    }
    const TValue* LookUp(std::string_view Key) const {
        const auto it = FEntries.find(Key);
        return it == FEntries.end() ? nullptr : &it->second;
    }
    // As TCheckResults::ChangeKey: an entry already under NewKey gives way.
    void ChangeKey(std::string_view OldKey, const std::string& NewKey) {
        const auto it = FEntries.find(OldKey);
        if (it == FEntries.end())
            return;
        auto node = FEntries.extract(it);
        FEntries.erase(NewKey);
        node.key() = NewKey;
        FEntries.insert(std::move(node));
    }
    void Remove(std::string_view Key) {
        if (const auto it = FEntries.find(Key); it != FEntries.end())
            FEntries.erase(it);
    }
    void Clear() { FEntries.clear(); }
    int Count() const { return static_cast<int>(FEntries.size()); }
    const TEntries& Entries() const { return FEntries; }

    template <class TPredicate> void RemoveIf(TPredicate&& Drop) {
        std::erase_if(FEntries, [&](const auto& Entry) { return Drop(Entry.first); });
    }

protected:
    TEntries FEntries;
};
