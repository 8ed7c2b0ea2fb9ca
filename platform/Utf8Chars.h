#pragma once

// The byte rules of UTF-8, for the readers and writers that must tell it from other bytes: no
// overlong form, no UTF-16 surrogate, nothing past U+10FFFF.

#include <cstddef>
#include <string_view>

// The length of the well-formed UTF-8 character at the start of Text, or 0 when none starts
// there (Text empty, a byte that leads no character, a wrong or missing byte after the lead).
std::size_t Utf8CharLength(std::string_view Text);

// True when Text is the right start of a UTF-8 character that it ends before the character does:
// what a cut made at a fixed count of bytes leaves at the end.
bool IsUtf8CharCut(std::string_view Text);
