/*
 * Decides which links a check run takes, and loads and saves the age limit behind that choice. A
 * caller gets a filter from StaleLinks, BrokenOrBlockedLinks or CheckableLinks and calls it with
 * item paths. Each filter asks the exclusions first, then its own rule, against the store as it is
 * at that moment. The age passes through ParseStaleDays on loading and is held to the same bounds
 * on saving.
 */
#include "favorites/Rechecks.h"

#include "core/LinkHistory.h"
#include "favorites/FavoritesStore.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <charconv>
#include <filesystem>

namespace {

constexpr const char* kSection = "Checks";
constexpr const char* kStaleKey = "StaleAfterDays";
constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
// Clocks of two machines, or one clock before and after its correction, differ by this much
// without a check seeming to come from the future.
constexpr std::int64_t kClockSlack = 24 * 60 * 60;

bool IsExcluded(const TFavoritesStore& Store, std::string_view ItemPath) {
    return Store.Exclusions().Covers(ItemPath);
}

} // namespace

// Only spaces are trimmed, and the number must use up all the rest: " 14 " gives 14, while "7d",
// "+7", "0" and "3651" give nothing.
std::optional<int> ParseStaleDays(std::string_view Text) {
    while (!Text.empty() && Text.front() == ' ')
        Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == ' ')
        Text.remove_suffix(1);
    int days = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), days);
    if (Text.empty() || error != std::errc() || end != Text.data() + Text.size() ||
        days < kMinStaleDays || days > kMaxStaleDays)
        return std::nullopt;
    return days;
}

// A registry path without a slash gives an empty path, which LoadStaleDays answers with the
// default and SaveStaleDays refuses.
std::string CheckSettingsPath() {
    const std::string registry = TRegistryFile::DefaultPath();
    const std::size_t slash = registry.rfind('/');
    return slash == std::string::npos ? std::string() : registry.substr(0, slash) + "/settings.ini";
}

TStaleDaysSetting LoadStaleDays(const std::string& Path) {
    if (Path.empty())
        return {};
    const std::string text = GetPrivateProfileString(kSection, kStaleKey, "", 64, Path);
    if (text.empty())
        return {};
    if (const auto days = ParseStaleDays(text))
        return {*days, {}};
    return {kDefaultStaleDays, std::string(MsgStaleDaysRange) + " " + Path + " holds " + kStaleKey +
                                   "=" + text + "; " + std::to_string(kDefaultStaleDays) +
                                   " days are taken."};
}

bool SaveStaleDays(const std::string& Path, int Days) {
    if (Path.empty() || Days < kMinStaleDays || Days > kMaxStaleDays)
        return false;
    std::error_code error;
    // The error is dropped on purpose: if the folder could not be made, the write below fails and
    // reports it.
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), error);
    return WritePrivateProfileString(kSection, kStaleKey, std::to_string(Days), Path);
}

// A history entry wins even when its time is 0 or older than the one in the reason; the two are
// not compared.
std::int64_t LastCheckedAt(const TFavoritesStore& Store, std::string_view ItemPath) {
    if (const TLinkHistoryEntry* entry = Store.History().LookUp(ItemPath))
        return entry->LastChecked;
    if (const TCheckReason* reason = Store.CheckReasons().LookUp(ItemPath))
        return reason->CheckedAt;
    return 0;
}

bool IsStaleLink(const TFavoritesStore& Store, std::string_view ItemPath, const TStaleRule& Rule) {
    const std::int64_t checked = LastCheckedAt(Store, ItemPath);
    // A time up to one day ahead of Now passes this test and counts as fresh, since the age below
    // is then negative.
    if (checked <= 0 || checked > Rule.Now + kClockSlack)
        return true;
    // The limit itself is still fresh: with 7 days, an age of 604800 seconds is not stale and
    // 604801 is.
    return Rule.Now - checked > static_cast<std::int64_t>(Rule.MaxAgeDays) * kSecondsPerDay;
}

// A link without a verdict gives false, so one never checked is left to the stale rule.
bool IsBrokenOrBlockedLink(const TFavoritesStore& Store, std::string_view ItemPath) {
    const auto image = Store.CheckResults().LookUp(ItemPath);
    return image && IsBrokenOrBlockedVerdict(*image);
}

// The filter refers to Store, which must outlive it, but copies Rule, so Now stays fixed for the
// whole run however long it takes.
TLinkFilter StaleLinks(const TFavoritesStore& Store, const TStaleRule& Rule) {
    return [&Store, Rule](const std::string& ItemPath) {
        return !IsExcluded(Store, ItemPath) && IsStaleLink(Store, ItemPath, Rule);
    };
}

TLinkFilter BrokenOrBlockedLinks(const TFavoritesStore& Store) {
    return [&Store](const std::string& ItemPath) {
        return !IsExcluded(Store, ItemPath) && IsBrokenOrBlockedLink(Store, ItemPath);
    };
}

TLinkFilter CheckableLinks(const TFavoritesStore& Store) {
    return [&Store](const std::string& ItemPath) { return !IsExcluded(Store, ItemPath); };
}
