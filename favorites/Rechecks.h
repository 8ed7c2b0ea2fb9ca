#pragma once

// Checking again only what matters: the links not checked for a while ("Check stale links"),
// the links that failed ("Check broken links again"), and never the links the user chose not to
// have checked. The rules, and the one setting they take, live here; the dispatcher asks them
// for each link of the tree.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TFavoritesStore;

// The age in days after which a checked link counts as stale, and its bounds.
inline constexpr int kDefaultStaleDays = 7;
inline constexpr int kMinStaleDays = 1;
inline constexpr int kMaxStaleDays = 3650;
// What the user reads when a typed age is refused.
inline constexpr const char* MsgStaleDaysRange =
    "The age of a stale link must be a whole number of days from 1 to 3650.";

// The age typed or read as text, when it is a whole number of days within the bounds.
std::optional<int> ParseStaleDays(std::string_view Text);

// The settings file of the checks, beside the registry file:
// $XDG_CONFIG_HOME/mosswick/settings.ini, [Checks] StaleAfterDays=7.
std::string CheckSettingsPath();
struct TStaleDaysSetting {
    int Days = kDefaultStaleDays;
    // Empty, or what the user reads about a value in the file that was refused (the default is
    // then taken).
    std::string Problem;
};
// The age the file at Path holds; the default when there is no file or no value.
TStaleDaysSetting LoadStaleDays(const std::string& Path);
// Stores Days (within the bounds) in the file at Path, keeping everything else in it; false when
// the value is refused or the file cannot be written.
bool SaveStaleDays(const std::string& Path, int Days);

// When a link counts as stale: never checked, checked more than MaxAgeDays before Now, or
// checked at a time still to come (a clock that was wrong then).
struct TStaleRule {
    std::int64_t Now = 0; // seconds since 1970 (UTC)
    int MaxAgeDays = kDefaultStaleDays;
};

// When the link at ItemPath was last checked, as far as the store knows: from its history, else
// from the reason of its verdict; 0 when it never was.
std::int64_t LastCheckedAt(const TFavoritesStore& Store, std::string_view ItemPath);
bool IsStaleLink(const TFavoritesStore& Store, std::string_view ItemPath, const TStaleRule& Rule);
// The last verdict of the link at ItemPath is broken or blocked.
bool IsBrokenOrBlockedLink(const TFavoritesStore& Store, std::string_view ItemPath);

// Which links of the tree a run takes, by item path. Excluded links are never taken, whatever
// the run.
using TLinkFilter = std::function<bool(const std::string& ItemPath)>;
TLinkFilter StaleLinks(const TFavoritesStore& Store, const TStaleRule& Rule);
TLinkFilter BrokenOrBlockedLinks(const TFavoritesStore& Store);
// Every link the user has not excluded: check-all and a check of selected links.
TLinkFilter CheckableLinks(const TFavoritesStore& Store);
