#include "platform/ListingOrder.h"

#include "platform/Utf8Chars.h"

#include <QChar>

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The character that begins Text, and how many bytes it takes; a byte that begins no well-formed
// character (overlong, a surrogate, beyond U+10FFFF, cut short) is U+FFFD alone.
char32_t NextCharacter(std::string_view Text, std::size_t& Length) {
    Length = Utf8CharLength(Text);
    if (Length == 0) {
        Length = 1;
        return Replacement;
    }
    // The lead byte's own bits, by the character's length; each later byte gives six.
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = static_cast<unsigned char>(Text[0]) & kLeadBits[Length];
    for (std::size_t i = 1; i < Length; ++i)
        value = (value << 6) | (static_cast<unsigned char>(Text[i]) & 0x3F);
    return value;
}

} // namespace

std::u32string ListingKey(std::string_view Name) {
    std::u32string key;
    key.reserve(Name.size());
    for (std::size_t at = 0; at < Name.size();) {
        const auto byte = static_cast<unsigned char>(Name[at]);
        if (byte < 0x80) { // most names are ASCII: no table needed
            key.push_back(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
            ++at;
            continue;
        }
        std::size_t length = 1;
        const char32_t character = NextCharacter(Name.substr(at), length);
        key.push_back(QChar::toUpper(character));
        at += length;
    }
    return key;
}

bool ListsBefore(std::string_view A, std::string_view B) {
    const std::u32string keyA = ListingKey(A);
    const std::u32string keyB = ListingKey(B);
    if (keyA != keyB)
        return keyA < keyB;
    return A < B;
}
