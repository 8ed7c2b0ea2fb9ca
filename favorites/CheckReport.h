#pragma once

// The result of the checks as a table to keep or share: one CSV record (datafiles/CsvTable.h)
// per link whose shortcut file is still there and that has a verdict, remembered or by the user's
// choice (a link left unchecked has none), in the order of item paths, after a header record:
//   Item path,Address,Verdict,Reason,Final address,Checked,Verdict since,Checks in a row,Last
//   worked
// The times are UTC in ISO 8601 ("2024-05-01T14:03:20Z"), so a report reads the same anywhere;
// the fields a check did not give (no reason known, no redirection, no history) stay empty. A
// link the user chose not to have checked is reported as the tree shows it: not checkable, by
// the user's choice, also when it was never checked; the folders below an exclusion are listed
// into the tree for that, left closed, so that every link it covers has its row.

#include <cstdint>
#include <string>

class TFavoritesStore;

// A moment as the report writes it; empty for 0 (not known).
std::string ReportTimeText(std::int64_t SecondsSince1970);

// The whole report, UTF-8 text with CRLF line ends.
std::string CheckReportText(TFavoritesStore& Store);

// Writes the report to FileName as a whole or not at all; EFCreateError when it cannot.
void SaveCheckReport(TFavoritesStore& Store, const std::string& FileName);
