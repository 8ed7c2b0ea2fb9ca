#pragma once

// The history file keeps what the checks of each link gave over time (core/LinkHistory.h), from
// one run to the next. A text file of our own (see TextRecords.h for the rules it shares):
//
//   Mosswick link history 1
//   <key> TAB <outcome> TAB <since> TAB <checks in a row> TAB <last worked> TAB <last checked>
//
// The outcome is 1 working, 2 broken, 3 not checkable, 4 blocked; times are seconds since 1970,
// 0 when not known, and none lies past the year 9999.

#include "core/LinkHistory.h"

#include <string>
#include <string_view>

inline constexpr const char* HistoryFileHeader = "Mosswick link history 1";

std::string FormatHistory(const TLinkHistory& History);
// EReadError "Invalid history file (line N)" when any part of Text is not of this format.
TLinkHistory ParseHistory(std::string_view Text);

// Replaces the file at FileName as a whole (EFCreateError on failure, the old file kept).
void SaveHistoryFile(const TLinkHistory& History, const std::string& FileName);
// Adds the file's entries to History, those already known winning; nothing when there is no
// file. On a bad file nothing is added and EReadError (or EFOpenError) reaches the caller.
void LoadHistoryFile(TLinkHistory& History, const std::string& FileName);
