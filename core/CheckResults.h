#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Orders the keys of the check results without regard to letter case: ASCII letters, and the
// letters of the Windows Western code page (À..Þ, Š, Œ, Ž, Ÿ) in their UTF-8 form, compare
// equal to their lower-case forms. Any byte string is a valid key; bytes that are not such
// letters compare as they are.
struct TCheckKeyLess {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const;
};

// A hash of Key that keys equal under TCheckKeyLess share.
std::uint64_t CheckKeyHash(std::string_view Key);

// The remembered verdict of each tested shortcut file: its item path (backslash separators,
// relative to the Favorites folder) to the image of its last verdict. Keys that differ only in
// letter case are one key, and there is at most one entry per key.
class TCheckResults {
public:
    using TEntries = std::map<std::string, std::int32_t, TCheckKeyLess>;

    TCheckResults() = default;
    TCheckResults(const TCheckResults& Other);
    TCheckResults& operator=(const TCheckResults& Other);
    // Moving keeps the map's nodes, so the index still points at them.
    TCheckResults(TCheckResults&&) noexcept = default;
    TCheckResults& operator=(TCheckResults&&) noexcept = default;

    // Stores Value under Key, replacing a value already there.
    void Record(const std::string& Key, std::int32_t Value);
    // Stores Value under Key unless the key is present, which keeps its value. True if added.
    bool Add(const std::string& Key, std::int32_t Value);
    std::optional<std::int32_t> LookUp(std::string_view Key) const;
    // Moves the entry of OldKey to NewKey with its value; nothing when OldKey is absent. An
    // entry already under NewKey (a stale one of a file that was there before) gives way.
    void ChangeKey(std::string_view OldKey, const std::string& NewKey);
    void Remove(std::string_view Key);
    void Clear();

    int Count() const { return static_cast<int>(FEntries.size()); }
    const TEntries& Entries() const { return FEntries; }
    TEntries::const_iterator begin() const { return FEntries.begin(); }
    TEntries::const_iterator end() const { return FEntries.end(); }

    // Drops every entry for whose key Drop holds.
    template <class TPredicate> void RemoveIf(TPredicate&& Drop) {
        std::erase_if(FEntries, [&](const auto& Entry) { return Drop(Entry.first); });
        RebuildIndex();
    }

private:
    using TEntry = TEntries::value_type;

    // A slot of the index: an entry with its key's hash, or nil.
    struct TSlot {
        std::uint64_t Hash = 0;
        const TEntry* Entry = nullptr;
    };

    const TEntry* Find(std::string_view Key) const;
    void IndexInsert(const TEntry* Entry);
    void IndexErase(const TEntry* Entry);
    void PlaceInIndex(TSlot Slot);
    void ResizeIndex(std::size_t Size);
    void RebuildIndex();

    // The map keeps the order the status file is written in; the index finds a key in about one
    // step, where the map walks some twenty nodes and compares keys at each. It is an open
    // addressing table over the entries by CheckKeyHash, its size a power of two and at most
    // four fifths full; the hashes kept in it spare reading other keys on the way and when it
    // grows.
    TEntries FEntries;
    std::vector<TSlot> FIndex;
};
