/*
 * Holds the line format shared by the text data files: escaping, splitting into records and
 * fields, and reading a file whole. A parser makes a TRecordReader, which checks the header, then
 * calls Next before it asks for fields. Faults go through Invalid, which throws with the current
 * line number, and ReadTextDataFile puts the file's name in front of that message.
 */
#include "datafiles/TextRecords.h"

#include "platform/DiskPath.h"
#include "platform/Errors.h"
#include "platform/Stream.h"

namespace {

// Nothing the program writes comes near this; a larger file is not ours.
constexpr std::uint64_t kMaxFileSize = 256u * 1024 * 1024;

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

void AppendEscaped(std::string& Out, std::string_view Text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : Text) {
        // Without the unsigned cast a byte such as 0xE9 could be negative, pass for a control
        // character and index hex out of bounds. "50%" comes out as "50%25".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            Out.push_back('%');
            Out.push_back(hex[byte >> 4]);
            Out.push_back(hex[byte & 0x0F]);
        } else {
            Out.push_back(c);
        }
    }
}

// The reader keeps views into Text and copies nothing, so Text must outlive it and the fields it
// hands out.
TRecordReader::TRecordReader(std::string_view Text, std::string_view Header, std::string Kind)
    : FRest(Text), FKind(std::move(Kind)) {
    FLine = 1;
    const auto end = FRest.find('\n');
    if (end == std::string_view::npos || FRest.substr(0, end) != Header)
        Invalid();
    FRest.remove_prefix(end + 1);
}

bool TRecordReader::Next(std::size_t FieldCount) {
    if (FRest.empty())
        return false;
    ++FLine;
    const auto end = FRest.find('\n');
    if (end == std::string_view::npos)
        Invalid(); // every line ends with a line feed: a file cut short is not used
    std::string_view record = FRest.substr(0, end);
    FRest.remove_prefix(end + 1);
    FFields.clear();
    for (std::size_t i = 0; i < FieldCount; ++i) {
        const auto tab = record.find(kRecordFieldSeparator);
        // A tab must be missing at the last field and nowhere else. With two fields expected, "a"
        // fails at the first and "a TAB b TAB c" at the second.
        if ((tab == std::string_view::npos) != (i + 1 == FieldCount))
            Invalid();
        FFields.push_back(record.substr(0, tab));
        if (tab != std::string_view::npos)
            record.remove_prefix(tab + 1);
    }
    return true;
}

std::string TRecordReader::Unescaped(std::string_view Field) const {
    std::string out;
    out.reserve(Field.size());
    for (std::size_t i = 0; i < Field.size(); ++i) {
        if (Field[i] != '%') {
            out.push_back(Field[i]);
            continue;
        }
        // Both digits must lie inside the field: "%4" is refused, "%41" gives 4 * 16 + 1 = 65, the
        // letter A.
        if (i + 2 >= Field.size())
            Invalid();
        const int high = HexDigit(Field[i + 1]);
        const int low = HexDigit(Field[i + 2]);
        if (high < 0 || low < 0)
            Invalid();
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

void TRecordReader::Invalid() const {
    throw EReadError("Invalid " + FKind + " (line " + std::to_string(FLine) + ")");
}

bool ReadTextDataFile(const std::string& FileName, std::string_view Kind,
                      const std::function<void(std::string_view Text)>& Parse) {
    if (!FileExists(FileName))
        return false;
    const std::string notUsed = "The " + std::string(Kind) + " \"" + FileName + "\" is not used: ";
    TFileStream file(FileName);
    const std::uint64_t size = file.Remaining();
    // Checked before the buffer below is allocated, so an oversized file costs no memory.
    if (size > kMaxFileSize)
        throw EReadError(notUsed + "it is larger than any the program writes");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    try {
        Parse(bytes);
    } catch (const EReadError& error) {
        throw EReadError(notUsed + error.what());
    }
    return true;
}
