#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Orders the keys of the check results without regard to letter case: ASCII letters, and the
// letters of the Windows Western code page (À..Þ, Š, Œ, Ž, Ÿ) in their UTF-8 form, compare
// equal to their lower-case forms. Any byte string is a valid key; bytes that are not such
// letters compare as they are.
struct TCheckKeyLess {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const;
};

// The remembered verdict of each tested shortcut file: its item path (backslash separators,
// relative to the Favorites folder) to the image of its last verdict. Keys that differ only in
// letter case are one key, and there is at most one entry per key.
class TCheckResults {
public:
    using TEntries = std::map<std::string, std::int32_t, TCheckKeyLess>;

    // Stores Value under Key, replacing a value already there.
    void Record(const std::string& Key, std::int32_t Value);
    // Stores Value under Key unless the key is present, which keeps its value. True if added.
    bool Add(const std::string& Key, std::int32_t Value);
    std::optional<std::int32_t> LookUp(std::string_view Key) const;
    // Moves the entry of OldKey to NewKey with its value; nothing when OldKey is absent. An
    // entry already under NewKey (a stale one of a file that was there before) gives way.
    void ChangeKey(std::string_view OldKey, const std::string& NewKey);
    void Remove(std::string_view Key);
    void Clear() { FEntries.clear(); }

    int Count() const { return static_cast<int>(FEntries.size()); }
    const TEntries& Entries() const { return FEntries; }
    TEntries::const_iterator begin() const { return FEntries.begin(); }
    TEntries::const_iterator end() const { return FEntries.end(); }

    // Drops every entry for whose key Drop holds.
    template <class TPredicate> void RemoveIf(TPredicate&& Drop) {
        std::erase_if(FEntries, [&](const auto& Entry) { return Drop(Entry.first); });
    }

private:
    TEntries FEntries;
};
