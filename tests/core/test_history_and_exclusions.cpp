// The history of a link's checks and the user's exclusions: how a run of outcomes is counted,
// what a folder's exclusion covers, and how both follow an item that moves or goes, with the
// letter-case rules of the check results.

#include "core/Exclusions.h"
#include "core/LinkHistory.h"
#include "core/LinkImage.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(LinkHistory, ARunOfOneOutcomeIsCountedFromItsFirstCheck) {
    using enum TLinkOutcome;
    // Brings the outcome names into scope, which keeps the rows of the table short.
    const struct {
        TLinkOutcome Outcome;
        std::int64_t When;
        // Since moves only when the outcome changes: the checks at 400 and 500 both fail, so Since
        // stays 400 and InARow becomes 2. LastWorked keeps 300 through the failures, and is 0 as
        // long as no check has worked.
        TLinkHistoryEntry After; // Outcome, Since, InARow, LastWorked, LastChecked
    } steps[] = {
        {loBroken, 100, {loBroken, 100, 1, 0, 100}},
        {loWorking, 200, {loWorking, 200, 1, 200, 200}},
        {loWorking, 300, {loWorking, 200, 2, 300, 300}},
        {loBroken, 400, {loBroken, 400, 1, 300, 400}},
        {loBroken, 500, {loBroken, 400, 2, 300, 500}},
        {loBlocked, 600, {loBlocked, 600, 1, 300, 600}},
    };
    // One history runs through all the steps, so each row builds on the ones before it and their
    // order matters.
    TLinkHistory history;
    for (const auto& step : steps) {
        history.RecordCheck("\\a.url", step.Outcome, step.When);
        EXPECT_EQ(*history.LookUp("\\A.URL"), step.After) << "after the check at " << step.When;
    }
}

// A blocked link is kept as broken in the status file: its reason tells it apart.
TEST(LinkHistory, OutcomeOfEachVerdict) {
    TCheckReason refused;
    refused.Kind = TReasonKind::rkWebStatus;
    refused.Status = 403;
    refused.Signal = TAnswerSignal::asRefused;
    TCheckReason notFound;
    notFound.Kind = TReasonKind::rkWebStatus;
    notFound.Status = 404;
    // The same image imgLinkBroken gives two outcomes, depending on the reason passed with it.
    // Images without a finished check give no outcome at all, so there is nothing to count.
    const struct {
        int Image;
        const TCheckReason* Reason;
        std::optional<TLinkOutcome> Outcome;
        bool Failed;
    } cases[] = {
        {imgLinkOk, nullptr, TLinkOutcome::loWorking, false},
        {imgLinkBroken, &notFound, TLinkOutcome::loBroken, true},
        {imgLinkBroken, &refused, TLinkOutcome::loBlocked, true},
        {imgLinkBlocked, &refused, TLinkOutcome::loBlocked, true},
        {imgLinkUnsupported, nullptr, TLinkOutcome::loNotCheckable, false},
        {imgLinkUnchecked, nullptr, std::nullopt, false},
        {imgLinkChecking, nullptr, std::nullopt, false},
        {imgFolderClosed, nullptr, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutcomeOfVerdict(c.Image, c.Reason), c.Outcome) << c.Image;
        // Looks at the image alone, so a blocked link counts as failed whether it is kept as
        // blocked or as broken.
        EXPECT_EQ(IsBrokenOrBlockedVerdict(c.Image), c.Failed) << c.Image;
    }
}

TEST(Exclusions, AFolderCoversEverythingBelowItAndNothingBesideIt) {
    TExclusions exclusions;
    // Toggle returns the new state: true when the key is now excluded, false when the exclusion
    // was lifted.
    EXPECT_TRUE(exclusions.Toggle("\\Intranet"));
    EXPECT_TRUE(exclusions.Toggle("\\News\\Members.url"));
    // A folder matches only as a whole name: \Intranet2 and \Intranet.url begin with the same
    // letters but are not below \Intranet. Excluding a link does not cover its folder.
    const std::pair<const char*, bool> cases[] = {
        {"\\Intranet", true},           {"\\intranet\\Wiki.url", true},
        {"\\Intranet\\A\\B.url", true}, {"\\Intranet2\\Wiki.url", false},
        {"\\Intranet.url", false},      {"\\News\\MEMBERS.url", true},
        {"\\News\\Other.url", false},   {"\\News", false},
    };
    for (const auto& [key, covered] : cases)
        EXPECT_EQ(exclusions.Covers(key), covered) << key;
    EXPECT_FALSE(exclusions.Toggle("\\INTRANET"));
    EXPECT_FALSE(exclusions.Covers("\\Intranet\\Wiki.url"));
}

TEST(Exclusions, FollowAFolderThatMovesOrGoesWithEverythingBelowIt) {
    TExclusions exclusions;
    for (const char* key :
         {"\\A", "\\A\\x.url", "\\a\\B\\y.url", "\\AB\\z.url", "\\Other.url", "\\New\\stale.url"})
        exclusions.Add(key);
    // Only the leading folder is replaced, in any letter case: \a\B\y.url becomes \New\B\y.url.
    // \AB\z.url is not below \A and stays, and so does the entry already under \New.
    exclusions.Move("\\A", "\\New");
    EXPECT_EQ(exclusions.Keys(),
              (TExclusions::TKeys{"\\AB\\z.url", "\\New", "\\New\\B\\y.url", "\\New\\stale.url",
                                  "\\New\\x.url", "\\Other.url"}));
    exclusions.Move("\\Other.url", "\\AB\\Other.url");
    // Works although \AB itself was never excluded: both entries below it go, including the one
    // just moved there.
    exclusions.Forget("\\ab");
    EXPECT_EQ(exclusions.Keys(),
              (TExclusions::TKeys{"\\New", "\\New\\B\\y.url", "\\New\\stale.url", "\\New\\x.url"}));
}

} // namespace
