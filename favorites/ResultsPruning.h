#pragma once

// Keeping the remembered verdicts in step with the Favorites folder on disk.

#include "core/CheckReasons.h"
#include "core/CheckResults.h"
#include "core/Exclusions.h"
#include "core/LinkHistory.h"

#include <string>

// Drops every entry whose shortcut file is gone: no regular file at FavoritesPath followed by
// the key (a folder there does not count).
void PruneCheckResults(TCheckResults& CheckResults, const std::string& FavoritesPath);

// Drop every reason, and every history, that no remembered verdict stands beside (run after
// PruneCheckResults).
void PruneCheckReasons(TCheckReasons& CheckReasons, const TCheckResults& CheckResults);
void PruneLinkHistory(TLinkHistory& History, const TCheckResults& CheckResults);

// Drops the exclusion of every item that is gone: nothing at all (file, folder or link) at
// FavoritesPath followed by the key.
void PruneExclusions(TExclusions& Exclusions, const std::string& FavoritesPath);
