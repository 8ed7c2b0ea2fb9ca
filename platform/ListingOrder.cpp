#include "platform/ListingOrder.h"

#include <QChar>

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char Byte) {
    return (Byte & 0xC0) == 0x80;
}

// The character that begins at Text[At], and how many bytes it takes; a byte that begins no
// well-formed character (overlong, a surrogate, beyond U+10FFFF, cut short) is U+FFFD alone.
char32_t NextCharacter(std::string_view Text, std::size_t At, std::size_t& Length) {
    const auto lead = static_cast<unsigned char>(Text[At]);
    Length = 1;
    std::size_t need = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80)
        return lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, value = lead & 0x07, least = 0x10000;
    } else {
        return Replacement;
    }
    if (Text.size() - At <= need)
        return Replacement;
    for (std::size_t i = 1; i <= need; ++i) {
        const auto byte = static_cast<unsigned char>(Text[At + i]);
        if (!IsContinuation(byte))
            return Replacement;
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return Replacement;
    Length = need + 1;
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
        const char32_t character = NextCharacter(Name, at, length);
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
