#pragma once

// The exclusions file keeps the item paths the user chose not to have checked
// (core/Exclusions.h). A text file of our own (see TextRecords.h for the rules it shares): the
// header line, then one escaped item path per line.
//
//   Mosswick exclusions 1
//   \Intranet
//   \News\Members only.url

#include "core/Exclusions.h"

#include <string>
#include <string_view>

inline constexpr const char* ExclusionsFileHeader = "Mosswick exclusions 1";

std::string FormatExclusions(const TExclusions& Exclusions);
// EReadError "Invalid exclusions file (line N)" when any part of Text is not of this format.
TExclusions ParseExclusions(std::string_view Text);

// Replaces the file at FileName as a whole (EFCreateError on failure, the old file kept).
void SaveExclusionsFile(const TExclusions& Exclusions, const std::string& FileName);
// Adds the file's item paths to Exclusions; nothing when there is no file. On a bad file
// nothing is added and EReadError (or EFOpenError) reaches the caller.
void LoadExclusionsFile(TExclusions& Exclusions, const std::string& FileName);
