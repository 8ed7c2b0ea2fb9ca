#pragma once

// Tables written as CSV (RFC 4180): fields separated by commas, records ended by CRLF, a field
// quoted when it holds a comma, a quote, CR or LF, quotes inside doubled. The file is UTF-8
// whatever the text holds: text that is UTF-8 is written as it is, and every byte that is not
// part of a UTF-8 character (a file name from a system with another code page, a server's phrase)
// is written as U+FFFD followed by the byte's two hex digits in capitals ("caf\xE9" becomes
// "caf\uFFFDE9"). A U+FFFD of the text itself is written in the same way, each of its three bytes
// (\uFFFDEF\uFFFDBF\uFFFDBD), so a reader can always tell the original bytes back. A field that
// a spreadsheet would take for a formula (it begins with "=", "+", "-", "@", a tab or CR) gets a
// leading apostrophe, so opening the file never runs anything a bookmark or a server put there.

#include <string>
#include <string_view>
#include <vector>

using TCsvRecord = std::vector<std::string>;

// One field as written.
std::string CsvField(std::string_view Text);

// The records, each ended by CRLF.
std::string CsvText(const std::vector<TCsvRecord>& Records);
