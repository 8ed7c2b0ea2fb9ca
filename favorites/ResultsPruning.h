#pragma once

// Keeping the remembered verdicts in step with the Favorites folder on disk.

#include "core/CheckReasons.h"
#include "core/CheckResults.h"

#include <string>

// Drops every entry whose shortcut file is gone: no regular file at FavoritesPath followed by
// the key (a folder there does not count).
void PruneCheckResults(TCheckResults& CheckResults, const std::string& FavoritesPath);

// Drops every reason that no remembered verdict stands beside (run after PruneCheckResults).
void PruneCheckReasons(TCheckReasons& CheckReasons, const TCheckResults& CheckResults);
