/*
 * Checks, mends, cuts and converts UTF-8 text, with Utf8CharLength deciding how long a well-formed
 * character is and returning 0 where there is none.
 */
#include "browsers/Utf8Text.h"

#include "datafiles/Utf8Escape.h"

#include <cstdint>

bool IsValidUtf8(std::string_view Text) {
    for (std::size_t at = 0; at < Text.size();) {
        // Runs of ASCII, the bulk of a bookmark file, go eight bytes at a time.
        while (at + 8 <= Text.size()) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < 8; ++i)
                word |= static_cast<std::uint64_t>(static_cast<unsigned char>(Text[at + i]))
                        << (8 * i);
            // A byte with its top bit set is not ASCII; at stays put, and the code below steps one
            // character before trying eight bytes again.
            if (word & 0x8080808080808080u)
                break;
            at += 8;
        }
        if (at == Text.size())
            break;
        const std::size_t length = Utf8CharLength(Text.substr(at));
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string MendedUtf8(std::string_view Text) {
    std::string mended;
    mended.reserve(Text.size());
    for (std::size_t at = 0; at < Text.size();) {
        const std::size_t length = Utf8CharLength(Text.substr(at));
        if (length == 0) {
            mended += "\xEF\xBF\xBD";
            ++at;
        } else {
            mended.append(Text.substr(at, length));
            at += length;
        }
    }
    return mended;
}

// "aé" is 61 C3 A9: with MaxBytes 2 the cut falls on A9, a continuation byte, and moves back to 1,
// leaving "a".
std::string_view Utf8Prefix(std::string_view Text, std::size_t MaxBytes) {
    if (Text.size() <= MaxBytes)
        return Text;
    std::size_t cut = MaxBytes;
    // Back over continuation bytes to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(Text[cut]) & 0xC0) == 0x80)
        --cut;
    return Text.substr(0, cut);
}

std::string Latin1ToUtf8(std::string_view Text) {
    std::string utf8;
    utf8.reserve(Text.size() + Text.size() / 8);
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // The top two bits go into the lead byte and the low six into the second: E9 becomes
            // C3 A9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}
