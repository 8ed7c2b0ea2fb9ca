#include "browsers/SafeFileNames.h"

#include "browsers/Utf8Text.h"

namespace {

bool IsPortableTrouble(char C) {
    return C == '<' || C == '>' || C == ':' || C == '"' || C == '|' || C == '?' || C == '*';
}

void DropTrailingDotsAndBlanks(std::string& Name) {
    while (!Name.empty() && (Name.back() == '.' || Name.back() == ' '))
        Name.pop_back();
}

// The rules of SafeFileName on one text; empty when nothing is left.
std::string SafeForm(std::string_view Title, std::size_t MaxBytes, TNameStrictness Strictness) {
    const std::string mended = IsValidUtf8(Title) ? std::string(Title) : MendedUtf8(Title);
    std::string name;
    name.reserve(mended.size());
    for (std::size_t at = 0; at < mended.size(); ++at) {
        const auto c = static_cast<unsigned char>(mended[at]);
        if (c < 0x20 || c == 0x7F) {
            name += ' ';
        } else if (c == 0xC2 && at + 1 < mended.size() &&
                   static_cast<unsigned char>(mended[at + 1]) < 0xA0) {
            name += ' '; // U+0080 to U+009F, the second set of control characters
            ++at;
        } else if (c == '/' || c == '\\' ||
                   (Strictness == TNameStrictness::Portable && IsPortableTrouble(c))) {
            name += '_';
        } else {
            name += static_cast<char>(c);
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
