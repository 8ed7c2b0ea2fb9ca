#include "core/CheckResults.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <cstring>

namespace {

// Lower case of the letters that have one in the Western code page, as code points.
char32_t FoldLatin(char32_t C) {
    if (C >= 0xC0 && C <= 0xDE && C != 0xD7)
        return C + 0x20;
    switch (C) {
    case 0x160: // Š
    case 0x152: // Œ
    case 0x17D: // Ž
        return C + 1;
    case 0x178: // Ÿ
        return 0xFF;
    default:
        return C;
    }
}

// The next unit of Key for comparing, from position I on: an ASCII byte in lower case, a
// two-byte UTF-8 letter of the Western code page folded (placed above every single byte), or
// any other byte as it is.
std::uint32_t NextUnit(std::string_view Key, std::size_t& I) {
    const auto b = static_cast<unsigned char>(Key[I]);
    if (b < 0x80) {
        ++I;
        return static_cast<unsigned char>(AsciiLower(static_cast<char>(b)));
    }
    if ((b == 0xC3 || b == 0xC5) && I + 1 < Key.size() &&
        (static_cast<unsigned char>(Key[I + 1]) & 0xC0) == 0x80) {
        const char32_t c =
            char32_t(b & 0x1F) << 6 | (static_cast<unsigned char>(Key[I + 1]) & 0x3F);
        I += 2;
        return 0x100u + FoldLatin(c);
    }
    ++I;
    return b;
}

} // namespace

bool TCheckKeyLess::operator()(std::string_view A, std::string_view B) const {
    std::size_t i = 0, j = 0;
    while (i < A.size() && j < B.size()) {
        // Item paths share long beginnings (the folders): skip eight equal ASCII bytes at a time.
        while (i + 8 <= A.size() && j + 8 <= B.size()) {
            std::uint64_t blockA, blockB;
            std::memcpy(&blockA, A.data() + i, 8);
            std::memcpy(&blockB, B.data() + j, 8);
            if (blockA != blockB || (blockA & 0x8080808080808080u) != 0)
                break;
            i += 8, j += 8;
        }
        if (i == A.size() || j == B.size())
            break;
        const auto a = static_cast<unsigned char>(A[i]);
        const auto b = static_cast<unsigned char>(B[j]);
        if ((a | b) < 0x80) {
            // Plain ASCII on both sides, by far the most common: the same units, found quickly.
            const auto la = static_cast<unsigned char>(AsciiLower(static_cast<char>(a)));
            const auto lb = static_cast<unsigned char>(AsciiLower(static_cast<char>(b)));
            if (la != lb)
                return la < lb;
            ++i, ++j;
            continue;
        }
        const std::uint32_t ua = NextUnit(A, i);
        const std::uint32_t ub = NextUnit(B, j);
        if (ua != ub)
            return ua < ub;
    }
    return i == A.size() && j < B.size();
}

namespace {

std::uint64_t Mix(std::uint64_t Hash, std::uint64_t Value) {
    Hash = (Hash ^ Value) * 0x9E3779B97F4A7C15u;
    return Hash ^ (Hash >> 32);
}

// Eight ASCII bytes with their capitals made small, all at once.
std::uint64_t LowerAscii(std::uint64_t Block) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    // Bit 7 of each byte tells "at least 'A'" and "beyond 'Z'"; no byte carries into the next.
    const std::uint64_t fromA = Block + ones * (0x80 - 'A');
    const std::uint64_t beyondZ = Block + ones * (0x80 - 'Z' - 1);
    const std::uint64_t capitals = fromA & ~beyondZ & ones * 0x80;
    return Block | capitals >> 2;
}

bool SameKey(std::string_view A, std::string_view B) {
    // Equal keys have equal lengths: a folded letter keeps its number of bytes.
    if (A.size() != B.size())
        return false;
    if (A == B)
        return true;
    const TCheckKeyLess less;
    return !less(A, B) && !less(B, A);
}

} // namespace

std::uint64_t CheckKeyHash(std::string_view Key) {
    // Keys that are equal have their non-ASCII bytes at the same places, so both take the same
    // steps here and hash the same units.
    std::uint64_t hash = 0;
    std::size_t i = 0;
    while (i < Key.size()) {
        if (i + 8 <= Key.size()) {
            std::uint64_t block;
            std::memcpy(&block, Key.data() + i, 8);
            if ((block & 0x8080808080808080u) == 0) {
                hash = Mix(hash, LowerAscii(block));
                i += 8;
                continue;
            }
        }
        hash = Mix(hash, NextUnit(Key, i));
    }
    // The table takes the low bits: let every bit of the key reach them.
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9u;
    return hash ^ (hash >> 32);
}

TCheckResults::TCheckResults(const TCheckResults& Other) : FEntries(Other.FEntries) {
    RebuildIndex();
}

TCheckResults& TCheckResults::operator=(const TCheckResults& Other) {
    if (this != &Other) {
        FEntries = Other.FEntries;
        RebuildIndex();
    }
    return *this;
}

void TCheckResults::Record(const std::string& Key, std::int32_t Value) {
    const auto [it, added] = FEntries.insert_or_assign(Key, Value);
    if (added)
        IndexInsert(&*it);
}

bool TCheckResults::Add(const std::string& Key, std::int32_t Value) {
    // Entries usually arrive in key order (the status file is written that way); the hint makes
    // such a load linear.
    const std::size_t before = FEntries.size();
    const auto it = FEntries.emplace_hint(FEntries.end(), Key, Value);
    if (FEntries.size() == before)
        return false;
    IndexInsert(&*it);
    return true;
}

std::optional<std::int32_t> TCheckResults::LookUp(std::string_view Key) const {
    if (const TEntry* entry = Find(Key))
        return entry->second;
    return std::nullopt;
}

void TCheckResults::ChangeKey(std::string_view OldKey, const std::string& NewKey) {
    const auto it = FEntries.find(OldKey);
    if (it == FEntries.end())
        return;
    const std::int32_t value = it->second;
    IndexErase(&*it);
    FEntries.erase(it);
    Record(NewKey, value);
}

void TCheckResults::Remove(std::string_view Key) {
    if (const auto it = FEntries.find(Key); it != FEntries.end()) {
        IndexErase(&*it);
        FEntries.erase(it);
    }
}

void TCheckResults::Clear() {
    FEntries.clear();
    FIndex.clear();
}

const TCheckResults::TEntry* TCheckResults::Find(std::string_view Key) const {
    if (FIndex.empty())
        return nullptr;
    const std::uint64_t hash = CheckKeyHash(Key);
    const std::size_t mask = FIndex.size() - 1;
    for (std::size_t i = hash & mask; FIndex[i].Entry; i = (i + 1) & mask)
        if (FIndex[i].Hash == hash && SameKey(FIndex[i].Entry->first, Key))
            return FIndex[i].Entry;
    return nullptr;
}

void TCheckResults::IndexInsert(const TEntry* Entry) {
    // The map holds the new entry already.
    if (FEntries.size() * 5 > FIndex.size() * 4)
        ResizeIndex(std::max<std::size_t>(16, FIndex.size() * 2));
    PlaceInIndex({CheckKeyHash(Entry->first), Entry});
}

void TCheckResults::IndexErase(const TEntry* Entry) {
    const std::size_t mask = FIndex.size() - 1;
    std::size_t hole = CheckKeyHash(Entry->first) & mask;
    while (FIndex[hole].Entry != Entry)
        hole = (hole + 1) & mask;
    // Entries after the hole that could not sit where they belong move back into it, so that
    // every entry stays reachable from its own slot without a gap on the way.
    for (std::size_t next = (hole + 1) & mask; FIndex[next].Entry; next = (next + 1) & mask) {
        const std::size_t home = FIndex[next].Hash & mask;
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            FIndex[hole] = FIndex[next];
            hole = next;
        }
    }
    FIndex[hole] = TSlot();
}

void TCheckResults::PlaceInIndex(TSlot Slot) {
    const std::size_t mask = FIndex.size() - 1;
    std::size_t i = Slot.Hash & mask;
    while (FIndex[i].Entry)
        i = (i + 1) & mask;
    FIndex[i] = Slot;
}

void TCheckResults::ResizeIndex(std::size_t Size) {
    std::vector<TSlot> old(Size);
    old.swap(FIndex);
    for (const TSlot& slot : old)
        if (slot.Entry)
            PlaceInIndex(slot);
}

void TCheckResults::RebuildIndex() {
    std::size_t size = 16;
    while (size * 4 < FEntries.size() * 5)
        size *= 2;
    FIndex.assign(FEntries.empty() ? 0 : size, TSlot());
    for (const TEntry& entry : FEntries)
        PlaceInIndex({CheckKeyHash(entry.first), &entry});
}
