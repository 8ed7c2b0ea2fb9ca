#include "browsers/SafeFileNames.h"

#include "browsers/Utf8Text.h"
#include "datafiles/Utf8Escape.h"

namespace {

bool IsPortableTrouble(char C) {
    return C == '<' || C == '>' || C == ':' || C == '"' || C == '|' || C == '?' || C == '*';
}

void DropTrailingDotsAndBlanks(std::string& Name) {
    while (!Name.empty() && (Name.back() == '.' || Name.back() == ' '))
        Name.pop_back();
}

// Bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) would make a
// name display in another order than it reads, "txt.exe" as "exe.txt".
bool IsBidiControl(std::string_view Character) {
    const auto byte = [&](std::size_t At) { return static_cast<unsigned char>(Character[At]); };
    if (Character.size() == 2)
        return byte(0) == 0xD8 && byte(1) == 0x9C;
    if (Character.size() != 3 || byte(0) != 0xE2)
        return false;
    return (byte(1) == 0x80 &&
            (byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE))) ||
           (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9);
}

// The rules of SafeFileName on one text; empty when nothing is left.
std::string SafeForm(std::string_view Title, std::size_t MaxBytes, TNameStrictness Strictness) {
    std::string name;
    name.reserve(Title.size());
    for (std::size_t at = 0; at < Title.size();) {
        const std::size_t length = Utf8CharLength(Title.substr(at));
        const std::string_view character = Title.substr(at, length == 0 ? 1 : length);
        at += character.size();
        const auto c = static_cast<unsigned char>(character.front());
        if (length == 0) {
            // A byte that is no UTF-8: the disk takes it as it is, and a name brought back from
            // an export keeps the very bytes it had; a file system that refuses it gets U+FFFD.
            if (Strictness == TNameStrictness::Portable)
                name += "\xEF\xBF\xBD";
            else
                name += character;
        } else if (c < 0x20 || c == 0x7F) {
            name += ' ';
        } else if (c == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0) {
            name += ' '; // U+0080 to U+009F, the second set of control characters
        } else if (IsBidiControl(character)) {
            continue;
        } else if (c == '/' || c == '\\' ||
                   (Strictness == TNameStrictness::Portable && IsPortableTrouble(c))) {
            name += '_';
        } else {
            name += character;
        }
    }
    DropTrailingDotsAndBlanks(name);
    if (!name.empty() && name.front() == '.')
        name.front() = '_';
    name.resize(Utf8Prefix(name, MaxBytes).size());
    DropTrailingDotsAndBlanks(name);
    return name;
}

} // namespace

std::string SafeFileName(std::string_view Title, std::size_t MaxBytes, std::string_view Fallback,
                         TNameStrictness Strictness) {
    std::string name = SafeForm(Title, MaxBytes, Strictness);
    if (name.empty())
        name = SafeForm(Fallback, MaxBytes, Strictness);
    if (name.empty())
        name = Utf8Prefix("_", MaxBytes);
    return name;
}

std::string TFolderNames::Claim(std::string_view Title, std::string_view Extension,
                                std::size_t MaxBytes, std::string_view Fallback,
                                TNameStrictness Strictness) {
    const std::size_t room = MaxBytes > Extension.size() ? MaxBytes - Extension.size() : 0;
    const std::string base = SafeFileName(Title, room, Fallback, Strictness);
    std::string name = base + std::string(Extension);
    for (unsigned number = 2; !FTaken.insert(name).second; ++number) {
        const std::string suffix = " (" + std::to_string(number) + ")";
        std::string stem(Utf8Prefix(base, room > suffix.size() ? room - suffix.size() : 0));
        DropTrailingDotsAndBlanks(stem);
        name = stem + suffix + std::string(Extension);
    }
    return name;
}
