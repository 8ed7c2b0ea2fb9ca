/*
 * Makes any byte string valid UTF-8 and can restore the bytes later. Utf8Escaped copies whole
 * characters and writes a stray byte as U+FFFD and two hex digits; Utf8Unescaped undoes this and
 * checks its result by escaping it again.
 */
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

std::string Utf8Escaped(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        const std::size_t length = Utf8CharLength(Text);
        // A real U+FFFD in the text is escaped too, byte by byte, so that in the output this
        // character always starts an escape.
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
