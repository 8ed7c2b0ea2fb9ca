#pragma once

// Tables written as CSV (RFC 4180): fields separated by commas, records ended by CRLF, a field
// quoted when it holds a comma, a quote, CR or LF, quotes inside doubled. The file is UTF-8
// whatever the text holds: bytes that are not UTF-8 are written in the reversible form of
// datafiles/Utf8Escape.h ("caf\xE9" becomes "caf\uFFFDE9"). A field that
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
