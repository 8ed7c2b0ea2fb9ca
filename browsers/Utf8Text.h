#pragma once

// UTF-8 as outside files bring it: checked, mended, and cut only between characters.

#include <cstddef>
#include <string>
#include <string_view>

// True when Text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view Text);

// Text with every byte that does not belong to a well-formed character replaced by U+FFFD.
std::string MendedUtf8(std::string_view Text);

// The longest prefix of Text (well-formed UTF-8) of at most MaxBytes bytes that ends between two
// characters.
std::string_view Utf8Prefix(std::string_view Text, std::size_t MaxBytes);

// Latin-1 bytes (as old exports in a Western code page hold them) as UTF-8.
std::string Latin1ToUtf8(std::string_view Text);
