#pragma once

// Bytes that are not UTF-8 in files that must be UTF-8 (the check report, an exported bookmark
// file): text that is UTF-8 is written as it is, and every byte that is not part of a UTF-8
// character (a file name from a system with another code page, a server's phrase) is written as
// U+FFFD followed by the byte's two hex digits in capitals ("caf\xE9" becomes "caf\uFFFDE9"). A
// U+FFFD of the text itself is written in the same way, each of its three bytes
// (\uFFFDEF\uFFFDBF\uFFFDBD), so a reader can always tell the original bytes back.

#include "platform/Utf8Chars.h"

#include <cstddef>
#include <string>
#include <string_view>

// Text as valid UTF-8, with the escape above for whatever is not.
std::string Utf8Escaped(std::string_view Text);

// The bytes Utf8Escaped was given, when Text is exactly what it writes for them and holds an
// escape; Text itself otherwise. A text from elsewhere that merely holds a U+FFFD (a browser's
// own mark for a byte it could not read) is left as it is.
std::string Utf8Unescaped(std::string_view Text);
