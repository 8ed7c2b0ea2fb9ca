#pragma once

// The status file carries the check results from one run to the next: one value list holding
// the number of entries, then each entry's key and value in the list's order.

#include "core/CheckResults.h"
#include "platform/Stream.h"

#include <string>

inline constexpr std::size_t StatusBufferSize = 2048;

// Writes the whole list to Stream.
void WriteCheckResults(const TCheckResults& CheckResults, TStream& Stream);
// Adds the entries of the list in Stream to CheckResults; a key already present keeps its value,
// so of two equal keys the first wins. On a fault (EReadError) the entries read before it stay.
void ReadCheckResults(TCheckResults& CheckResults, TStream& Stream);

// Replaces the status file at FileName as a whole; on any failure the previous file stays and
// EFCreateError "Cannot create file "%s". %s" reaches the caller.
void SaveCheckResults(const TCheckResults& CheckResults, const std::string& FileName);
// Reads the status file at FileName, if a file is there; EFOpenError when it cannot be opened,
// EReadError as ReadCheckResults.
void LoadCheckResults(TCheckResults& CheckResults, const std::string& FileName);
