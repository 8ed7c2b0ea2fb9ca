// What the user reads of a link's history: "broken since 3 Nov 2025 (4 checks in a row)" in the
// tooltip and the status bar, with the day it last worked, built up by the checks' verdicts.

#include "core/LinkImage.h"
#include "core/VerdictWords.h"
#include "favorites/FavoritesStore.h"
#include "favorites/VerdictTexts.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UtcClock.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using mosswick::test::TempFolder;

constexpr std::int64_t Nov3 = 1762128000 + 12 * 3600; // noon, 3 Nov 2025 UTC
constexpr std::int64_t Day = 24 * 3600;

using HistoryTexts = mosswick::test::UtcClock;

TEST_F(HistoryTexts, TheRunOfOutcomesInWords) {
    using enum TLinkOutcome;
    const struct {
        TLinkHistoryEntry Entry;
        const char* Text;
    } cases[] = {
        {{loBroken, Nov3, 4, 0, Nov3}, "broken since 3 Nov 2025 (4 checks in a row)"},
        {{loBroken, Nov3, 1, 0, Nov3}, "broken since 3 Nov 2025 (1 check)"},
        {{loWorking, Nov3 + 60 * Day, 12, 0, 0}, "working since 2 Jan 2026 (12 checks in a row)"},
        {{loBlocked, Nov3, 2, 0, 0}, "blocked since 3 Nov 2025 (2 checks in a row)"},
        {{loNotCheckable, Nov3, 2, 0, 0}, ""},
        {{loBroken, 0, 2, 0, 0}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryText(c.Entry), c.Text);
}

// Three checks, the link failing, working, failing: the last run is one check long, and the day
// it worked is kept.
TEST_F(HistoryTexts, TooltipAndStatusLineAfterFailWorkFail) {
    TempFolder disk;
    disk.createFile("Favorites/Flaky.url", "[InternetShortcut]\r\nURL=http://example.org/\r\n");
    TMSTreeNodes items;
    TFavoritesStore store(items);
    store.SetFavoritesPath(disk.pathOf("Favorites"));
    store.Refresh();
    TMSTreeNode* link = store.RootNode()->GetFirstChild();
    TCheckReason failed;
    failed.Kind = TReasonKind::rkWebStatus;
    failed.Status = 503;
    failed.Phrase = "Service Unavailable";
    TCheckReason worked = failed;
    worked.Status = 200;
    worked.Phrase = "OK";
    const struct {
        int Image;
        TCheckReason Reason;
        std::int64_t When;
    } checks[] = {{imgLinkBroken, failed, Nov3 - 20 * Day},
                  {imgLinkOk, worked, Nov3 - 10 * Day},
                  {imgLinkBroken, failed, Nov3}};
    for (auto check : checks) {
        check.Reason.CheckedAt = check.When;
        store.CheckResults().Record("\\Flaky.url", check.Image);
        store.RecordCheck("\\Flaky.url", check.Image, check.Reason);
    }
    link->SetImageIndex(imgLinkBroken);

    EXPECT_EQ(LinkReasonLine(store, link),
              "the site refused the check (503 Service Unavailable); it may still open in a "
              "browser; broken since 3 Nov 2025 (1 check)");
    const std::string tip = RowToolTip(store, link);
    EXPECT_NE(tip.find("\nbroken since 3 Nov 2025 (1 check)\nLast worked 24 Oct 2025"),
              std::string::npos)
        << tip;
}

} // namespace
