// Which links the re-checks take: stale ones (never checked, too long ago, or "checked" in the
// future), broken and blocked ones, and never those the user excluded; and the one setting, the
// age in days, refused outside its bounds wherever it comes from.

#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/Rechecks.h"
#include "platform/IniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using mosswick::test::TempFolder;

constexpr std::int64_t Day = 24 * 60 * 60;
constexpr std::int64_t Now = 1762473600; // 7 Nov 2025

TEST(Rechecks, StaleLinksAreThoseNotCheckedWithinTheAge) {
    TMSTreeNodes items;
    TFavoritesStore store(items);
    TCheckReason reason;
    reason.CheckedAt = Now - 2 * Day;
    store.CheckReasons().Record("\\by reason only.url", reason);
    const struct {
        const char* Key;
        std::int64_t LastChecked; // 0: no history
        bool Stale;
    } cases[] = {
        {"\\never.url", 0, true},
        {"\\today.url", Now - 60, false},
        {"\\exactly seven days.url", Now - 7 * Day, false},
        {"\\a second more.url", Now - 7 * Day - 1, true},
        {"\\a year ago.url", Now - 365 * Day, true},
        {"\\clock a little ahead.url", Now + 3600, false},
        {"\\from the future.url", Now + 30 * Day, true},
        {"\\by reason only.url", 0, false}, // no history: the reason's time, two days ago
    };
    for (const auto& c : cases)
        if (c.LastChecked > 0)
            store.History().Record(c.Key,
                                   {TLinkOutcome::loWorking, c.LastChecked, 1, 0, c.LastChecked});
    store.Exclusions().Add("\\Intranet");
    const TLinkFilter stale = StaleLinks(store, {Now, 7});
    for (const auto& c : cases)
        EXPECT_EQ(stale(c.Key), c.Stale) << c.Key;
    EXPECT_FALSE(stale("\\Intranet\\never.url")); // excluded, whatever its age
    EXPECT_TRUE(StaleLinks(store, {Now, 1})("\\exactly seven days.url"));
}

TEST(Rechecks, BrokenAgainTakesBrokenLinksThatAreNotExcluded) {
    TMSTreeNodes items;
    TFavoritesStore store(items);
    for (const auto& [key, image] : {std::pair{"\\ok.url", imgLinkOk},
                                     {"\\broken.url", imgLinkBroken},
                                     {"\\mail.url", imgLinkUnsupported},
                                     {"\\Intranet\\broken.url", imgLinkBroken}})
        store.CheckResults().Record(key, image);
    store.Exclusions().Add("\\Intranet");
    const TLinkFilter broken = BrokenOrBlockedLinks(store);
    const TLinkFilter checkable = CheckableLinks(store);
    for (const char* key :
         {"\\ok.url", "\\broken.url", "\\mail.url", "\\Intranet\\broken.url", "\\never.url"}) {
        EXPECT_EQ(broken(key), std::string(key) == "\\broken.url") << key;
        EXPECT_EQ(checkable(key), std::string(key).find("Intranet") == std::string::npos) << key;
    }
}

TEST(Rechecks, TheAgeIsAWholeNumberOfDaysWithinItsBounds) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"7", 7},   {" 30 ", 30}, {"1", 1}, {"3650", 3650}, {"0", {}},      {"3651", {}},
        {"-7", {}}, {"7.5", {}},  {"", {}}, {"seven", {}},  {"7 days", {}}, {"99999999999999", {}},
    };
    for (const auto& [text, days] : cases)
        EXPECT_EQ(ParseStaleDays(text), days) << '"' << text << '"';
}

TEST(Rechecks, TheAgeIsKeptInTheSettingsFileAndABadValueIsReported) {
    TempFolder folder;
    const std::string path = folder.pathOf("config/mosswick/settings.ini");
    EXPECT_EQ(LoadStaleDays(path).Days, kDefaultStaleDays); // no file yet
    EXPECT_TRUE(LoadStaleDays(path).Problem.empty());

    EXPECT_TRUE(SaveStaleDays(path, 30));
    EXPECT_EQ(LoadStaleDays(path).Days, 30);
    EXPECT_FALSE(SaveStaleDays(path, 0));
    EXPECT_FALSE(SaveStaleDays(path, kMaxStaleDays + 1));
    EXPECT_EQ(LoadStaleDays(path).Days, 30);

    ASSERT_TRUE(WritePrivateProfileString("Checks", "StaleAfterDays", "100000", path));
    const TStaleDaysSetting bad = LoadStaleDays(path);
    EXPECT_EQ(bad.Days, kDefaultStaleDays);
    EXPECT_NE(bad.Problem.find(MsgStaleDaysRange), std::string::npos);
    EXPECT_NE(bad.Problem.find("100000"), std::string::npos);
}

} // namespace
