#include "core/CheckResults.h"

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
        return (b >= 'A' && b <= 'Z') ? b + 32u : b;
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
            const unsigned la = (a >= 'A' && a <= 'Z') ? a + 32u : a;
            const unsigned lb = (b >= 'A' && b <= 'Z') ? b + 32u : b;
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

void TCheckResults::Record(const std::string& Key, std::int32_t Value) {
    FEntries.insert_or_assign(Key, Value);
}

bool TCheckResults::Add(const std::string& Key, std::int32_t Value) {
    // Entries usually arrive in key order (the status file is written that way); the hint makes
    // such a load linear.
    const std::size_t before = FEntries.size();
    FEntries.emplace_hint(FEntries.end(), Key, Value);
    return FEntries.size() != before;
}

std::optional<std::int32_t> TCheckResults::LookUp(std::string_view Key) const {
    const auto it = FEntries.find(Key);
    if (it == FEntries.end())
        return std::nullopt;
    return it->second;
}

void TCheckResults::ChangeKey(std::string_view OldKey, const std::string& NewKey) {
    const auto it = FEntries.find(OldKey);
    if (it == FEntries.end())
        return;
    const std::int32_t value = it->second;
    FEntries.erase(it);
    FEntries.insert_or_assign(NewKey, value);
}

void TCheckResults::Remove(std::string_view Key) {
    if (const auto it = FEntries.find(Key); it != FEntries.end())
        FEntries.erase(it);
}
