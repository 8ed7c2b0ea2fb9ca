#pragma once

// The links and folders the user chose not to have checked ("Don't check"), by item path. A
// folder's exclusion covers everything below it, links added to it later included.

#include "core/CheckResults.h"

#include <set>
#include <string>
#include <string_view>

class TExclusions {
public:
    using TKeys = std::set<std::string, TCheckKeyLess>;

    // Excludes Key when it was not, else takes its exclusion back; true when it is now excluded.
    bool Toggle(const std::string& Key);
    // True if added.
    bool Add(const std::string& Key);
    void Remove(std::string_view Key);
    // Key has an exclusion of its own.
    bool Contains(std::string_view Key) const { return FKeys.contains(Key); }
    // Key, or a folder above it, is excluded.
    bool Covers(std::string_view Key) const;

    // The item Key moved to NewKey: its exclusion goes along, and for a folder those of
    // everything below it.
    void Move(std::string_view Key, const std::string& NewKey);
    // The item Key is gone: its exclusion, and for a folder those below it, go too.
    void Forget(std::string_view Key);

    int Count() const { return static_cast<int>(FKeys.size()); }
    const TKeys& Keys() const { return FKeys; }
    template <class TPredicate> void RemoveIf(TPredicate&& Drop) { std::erase_if(FKeys, Drop); }

private:
    TKeys FKeys;
};
