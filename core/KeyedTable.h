#pragma once

// What the program remembers per link beside the verdicts (reasons, history) is kept under item
// paths with the letter-case rules of the check results, in key order, so that the files written
// from it come out sorted and read back in one pass.

#include "core/CheckResults.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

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
