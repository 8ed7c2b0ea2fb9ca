#include "datafiles/CsvTable.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the UTF-8 character that starts Text, or 0 when none does: a lead byte with the
// continuation bytes it asks for, no overlong form, no UTF-16 surrogate, nothing past U+10FFFF.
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

void AppendEscapedByte(std::string& Out, unsigned char Byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    Out += kReplacement;
    Out.push_back(hex[Byte >> 4]);
    Out.push_back(hex[Byte & 0x0F]);
}

// Text as valid UTF-8, with the escape of CsvTable.h for whatever is not.
std::string Utf8Escaped(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        const std::size_t length = Utf8CharLength(Text);
        if (length == 0 || Text.starts_with(kReplacement)) {
            // A U+FFFD of the text itself is escaped as well, so that every escape reads back
            // as the byte it stands for.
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

} // namespace

std::string CsvField(std::string_view Text) {
    std::string field;
    if (!Text.empty() && std::string_view("=+-@\t\r").find(Text.front()) != std::string_view::npos)
        field += '\'';
    field += Utf8Escaped(Text);
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvText(const std::vector<TCsvRecord>& Records) {
    std::string text;
    for (const TCsvRecord& record : Records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i > 0)
                text += ',';
            text += CsvField(record[i]);
        }
        text += "\r\n";
    }
    return text;
}
