// "Don't check": the toggle over a selection of links and folders, the not-checkable mark on
// every link it covers (also links listed later), the reason the tooltip and the status bar give,
// and the verdicts that come back when the choice is taken back.

#include "core/LinkImage.h"
#include "core/VerdictWords.h"
#include "favorites/DontCheck.h"
#include "favorites/FavoritesStore.h"
#include "favorites/VerdictTexts.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using mosswick::test::TempFolder;

class DontCheck : public ::testing::Test {
protected:
    DontCheck() {
        for (const char* name :
             {"Intranet/Wiki.url", "Intranet/Deep/Mail.url", "News.url", "Shop.url"})
            Disk.createFile(std::string("Favorites/") + name,
                            "[InternetShortcut]\r\nURL=http://example.org/\r\n");
        Store.SetFavoritesPath(Disk.pathOf("Favorites"));
        Store.CheckResults().Record("\\Intranet\\Wiki.url", imgLinkBroken);
        Store.CheckResults().Record("\\News.url", imgLinkOk);
        Store.Refresh(); // the top level; Intranet still holds its placeholder
    }
    TMSTreeNode* Node(const std::string& Text) const {
        for (TMSTreeNode* node = Store.RootNode(); node; node = node->GetNext())
            if (node->Text() == Text)
                return node;
        return nullptr;
    }

    TempFolder Disk;
    TMSTreeNodes Items;
    TFavoritesStore Store{Items};
};

TEST_F(DontCheck, AFolderAndALinkAreMarkedNotCheckableUntilTakenBack) {
    const TExclusionChange on = ToggleExclusions(Store, {Node("Intranet"), Node("News")});
    EXPECT_TRUE(on.Excluded);
    EXPECT_EQ(on.Changed, 2);
    EXPECT_EQ(Node("News")->ImageIndex(), imgLinkUnsupported);
    EXPECT_EQ(LinkReasonLine(Store, Node("News")), ReasonExcluded);
    EXPECT_EQ(RowToolTip(Store, Node("News")),
              std::string("Not checkable (plus)\n") + ReasonExcluded);
    EXPECT_NE(RowToolTip(Store, Node("Intranet")).find(ReasonExcluded), std::string::npos);

    // Links listed after the choice are covered as well, at any depth.
    Store.ListOnExpanding(Node("Intranet"));
    Store.ListOnExpanding(Node("Deep"));
    for (const char* link : {"Wiki", "Mail"})
        EXPECT_EQ(Node(link)->ImageIndex(), imgLinkUnsupported) << link;
    EXPECT_TRUE(AllExcluded(Store, {Node("Mail"), Node("News")}));
    EXPECT_FALSE(AllExcluded(Store, {Node("Mail"), Node("Shop")}));

    const TExclusionChange off = ToggleExclusions(Store, {Node("Intranet"), Node("News")});
    EXPECT_FALSE(off.Excluded);
    EXPECT_EQ(off.Changed, 2);
    EXPECT_EQ(Node("News")->ImageIndex(), imgLinkOk);
    EXPECT_EQ(Node("Wiki")->ImageIndex(), imgLinkBroken);
    EXPECT_EQ(Node("Mail")->ImageIndex(), imgLinkUnchecked);
    EXPECT_EQ(Store.Exclusions().Count(), 0);
}

TEST_F(DontCheck, ALinkInsideAnExcludedFolderStaysExcludedAndTheTopNodeIsPassedOver) {
    ToggleExclusions(Store, {Node("Intranet")});
    Store.ListOnExpanding(Node("Intranet"));
    const TExclusionChange change = ToggleExclusions(Store, {Node("Wiki")});
    EXPECT_FALSE(change.Excluded); // it was covered: the toggle takes back
    EXPECT_EQ(change.Changed, 0);
    EXPECT_EQ(change.StillCovered, 1);
    EXPECT_EQ(Node("Wiki")->ImageIndex(), imgLinkUnsupported);

    EXPECT_TRUE(ToggleExclusions(Store, {Store.RootNode()}).Excluded);
    EXPECT_EQ(Store.Exclusions().Keys(), (TExclusions::TKeys{"\\Intranet"}));
    EXPECT_FALSE(AllExcluded(Store, {Store.RootNode()}));
}

} // namespace
