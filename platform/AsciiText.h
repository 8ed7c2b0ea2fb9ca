#pragma once

// Letter case the way the file formats and protocols the program reads define it: only the 26
// ASCII letters have a case; every other byte, UTF-8 included, stays as it is, whatever the
// locale.

#include <string>
#include <string_view>

constexpr char AsciiLower(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

constexpr char AsciiUpper(char C) {
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

inline std::string AsciiLowered(std::string_view Text) {
    std::string lowered(Text);
    for (char& c : lowered)
        c = AsciiLower(c);
    return lowered;
}

inline std::string AsciiUppered(std::string_view Text) {
    std::string uppered(Text);
    for (char& c : uppered)
        c = AsciiUpper(c);
    return uppered;
}

// A and B are the same text but for the case of ASCII letters.
constexpr bool SameAsciiText(std::string_view A, std::string_view B) {
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (AsciiLower(A[i]) != AsciiLower(B[i]))
            return false;
    return true;
}

// Text begins with Prefix but for the case of ASCII letters.
constexpr bool StartsWithAsciiText(std::string_view Text, std::string_view Prefix) {
    return Text.size() >= Prefix.size() && SameAsciiText(Text.substr(0, Prefix.size()), Prefix);
}
