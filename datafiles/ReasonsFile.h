#pragma once

// The reasons file keeps why each remembered verdict was given, from one run to the next. It is
// a text file of our own: a header line naming the format and its version, then one record per
// line, fields separated by a tab, text fields escaped so that no server text can break a line
// or a field:
//
//   Mosswick check reasons 1
//   <key> TAB <kind> TAB <status> TAB <phrase> TAB <redirect statuses, comma-separated>
//         TAB <final address> TAB <retried 0|1> TAB <checked at, seconds since 1970> TAB <detail>
//
// The time lies between 1970 and the end of the year 9999 (0: not known).
//
// In text fields "%", the tab, line breaks and every other control character are written as
// "%" and two hex digits. For a web status (kind 1) the detail field holds words, separated by
// blanks, for what the page showed beyond its status: "refused" or "challenge" (the site
// refused the check: the link is blocked, though the status file keeps it as broken),
// "parked", "not-found-page", "front-page", "sign-in-page", and "fetched-issuer" when the
// chain was made whole with a fetched intermediate certificate. Words a reader does not know
// are passed over, so files stay readable both ways between versions. A newer version, or any
// record that does not read as above, makes the whole file unreadable (EReadError); what it held is
// then not used.

#include "core/CheckReasons.h"

#include <string>
#include <string_view>

inline constexpr const char* ReasonsFileHeader = "Mosswick check reasons 1";

// The file's whole content for Reasons, in key order.
std::string FormatReasons(const TCheckReasons& Reasons);
// The reasons held in Text; EReadError "Invalid reasons file (line N)" when any part of it is
// not of this format.
TCheckReasons ParseReasons(std::string_view Text);

// Replaces the file at FileName as a whole (EFCreateError on failure, the old file kept).
void SaveReasonsFile(const TCheckReasons& Reasons, const std::string& FileName);
// Adds the file's reasons to Reasons, those already known winning; nothing when there is no
// file. On a bad file nothing is added and EReadError (or EFOpenError) reaches the caller.
void LoadReasonsFile(TCheckReasons& Reasons, const std::string& FileName);
