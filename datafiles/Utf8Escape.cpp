#include "datafiles/Utf8Escape.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscapedByte(std::string& Out, unsigned char Byte) {
    Out += kReplacement;
    Out.push_back(kHexDigits[Byte >> 4]);
    Out.push_back(kHexDigits[Byte & 0x0F]);
}

int HexValue(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1; // lower case is never written
}

} // namespace

std::size_t Utf8CharLength(std::string_view Text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(Text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the range the second byte must lie in
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (Text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

std::string Utf8Escaped(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        const std::size_t length = Utf8CharLength(Text);
        if (length == 0 || Text.starts_with(kReplacement)) {
            const std::size_t bytes = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < bytes; ++i)
                AppendEscapedByte(out, static_cast<unsigned char>(Text[i]));
            Text.remove_prefix(bytes);
            continue;
        }
        out += Text.substr(0, length);
        Text.remove_prefix(length);
    }
    return out;
}

std::string Utf8Unescaped(std::string_view Text) {
    if (Text.find(kReplacement) == std::string_view::npos)
        return std::string(Text);
    std::string bytes;
    bytes.reserve(Text.size());
    for (std::size_t at = 0; at < Text.size();) {
        if (Text.substr(at).starts_with(kReplacement) &&
            at + kReplacement.size() + 2 <= Text.size()) {
            const int high = HexValue(Text[at + kReplacement.size()]);
            const int low = HexValue(Text[at + kReplacement.size() + 1]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                at += kReplacement.size() + 2;
                continue;
            }
        }
        bytes.push_back(Text[at++]);
    }
    // Only a text the escape itself wrote: anything else read back this way would lose bytes.
    return Utf8Escaped(bytes) == Text ? bytes : std::string(Text);
}
