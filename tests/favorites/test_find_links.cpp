// Finding links by words: which name and address hold the words, and the search over a tree
// whose folders were never listed.
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/FindLinks.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(FindLinks, WordsHeldByNameOrAddress) {
    const struct {
        const char* typed;
        const char* name;
        const char* address;
        bool held;
        bool byName; // the name alone holds them: no address is read
    } cases[] = {
        {"news", "Daily News", "http://example.org/", true, true},
        {"NEWS daily", "Daily News", "http://example.org/", true, true},
        {"  news \t ", "Daily News", "", true, true}, // blanks around are no words
        {"news example", "Daily News", "http://EXAMPLE.org/", true, false},
        {"news weather", "Daily News", "http://example.org/", false, false},
        {"org/daily", "News", "http://example.org/Daily", true, false},
        {"ÉTÉ", "Photos d'été", "", true, true}, // folded beyond ASCII
        {"straße", "STRASSE", "", false, false}, // folding keeps one letter one
        {"ΣΟΦΊΑ", "σοφία", "", true, true},
        {"café", "cafe", "http://example.org/caf%C3%A9", false, false},
        {"", "anything", "anything", false, false}, // no words, no match
        {"   ", "anything", "anything", false, false},
        {"\xFF", "bad \xFF byte", "", true, true}, // not UTF-8: the same replacement
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const TFindWords words(c.typed);
        EXPECT_EQ(words.HeldBy(c.name, c.address), c.held);
        EXPECT_EQ(words.HeldByName(c.name), c.byName);
    }
}

class FindInStore : public ::testing::Test {
protected:
    void SetUp() override {
        const auto shortcut = [&](const std::string& Relative, const std::string& Address) {
            Disk.createFile("Favorites/" + Relative,
                            "[InternetShortcut]\r\nURL=" + Address + "\r\n");
        };
        shortcut("Recipes.url", "http://cooking.example.org/");
        shortcut("News/Daily.url", "http://news.example.org/daily");
        shortcut("News/Deep/Weather.url", "http://weather.example.org/");
        shortcut("News/Deep/Kitchen news.url", "http://example.org/cooking");
        shortcut("Other/Cooking club.url", "http://club.example.org/");
        Disk.createFile("Favorites/Other/notes.txt", "");
        Store.SetFavoritesPath(Disk.pathOf("Favorites"));
        Store.Refresh(); // the top level only
    }

    std::vector<std::string> Paths(const std::vector<TMSTreeNode*>& Nodes) const {
        std::vector<std::string> paths;
        for (const TMSTreeNode* node : Nodes)
            paths.push_back(Store.ItemPath(node));
        return paths;
    }

    // The links of the tree in document order, as the search walks them.
    std::vector<std::string> DocumentOrder(std::vector<std::string> Wanted) const {
        std::vector<std::string> ordered;
        for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext())
            for (const std::string& path : Wanted)
                if (!IsFolderNode(node) && Store.ItemPath(node) == path)
                    ordered.push_back(path);
        return ordered;
    }

    mosswick::test::TempFolder Disk;
    TMSTreeNodes Items;
    TFavoritesStore Store{Items};
};

// Every folder is listed (and left closed) so that links never shown count; names and addresses
// both count; the links come in document order.
TEST_F(FindInStore, FindsAcrossFoldersNotListedYet) {
    const std::vector<TMSTreeNode*> found = FindLinks(Store, "COOKING");
    for (const TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext()) {
        EXPECT_FALSE(IsPlaceholder(node)) << "a folder was left unlisted";
        EXPECT_EQ(node->Expanded(), node == Store.RootNode()) << node->Text();
    }
    const std::vector<std::string> expected = DocumentOrder(
        {"\\Recipes.url", "\\News\\Deep\\Kitchen news.url", "\\Other\\Cooking club.url"});
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(Paths(found), expected);
    EXPECT_EQ(Paths(FindLinks(Store, "kitchen cooking")),
              std::vector<std::string>{"\\News\\Deep\\Kitchen news.url"});
    EXPECT_TRUE(FindLinks(Store, "nowhere").empty());
    EXPECT_TRUE(FindLinks(Store, " ").empty());
}

// The next link after the caret, round past the end, the caret's own link last of all.
TEST_F(FindInStore, NextGoesRoundTheTree) {
    const std::vector<TMSTreeNode*> all = FindLinks(Store, "cooking");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(FindNextLink(Store, "cooking", nullptr), all[0]);
    EXPECT_EQ(FindNextLink(Store, "cooking", Store.RootNode()), all[0]);
    EXPECT_EQ(FindNextLink(Store, "cooking", all[0]), all[1]);
    EXPECT_EQ(FindNextLink(Store, "cooking", all[1]), all[2]);
    EXPECT_EQ(FindNextLink(Store, "cooking", all[2]), all[0]);
    TMSTreeNode* weather = FindNextLink(Store, "weather", nullptr);
    ASSERT_NE(weather, nullptr);
    EXPECT_EQ(FindNextLink(Store, "weather", weather), weather); // the only one
    EXPECT_EQ(FindNextLink(Store, "nowhere", weather), nullptr);
    EXPECT_EQ(FindNextLink(Store, "", weather), nullptr);
}

// Over a tree already listed in full nothing is listed again, so the marks a check of all links
// puts on links it has not reached yet stay as they are.
TEST_F(FindInStore, ATreeListedInFullKeepsItsMarks) {
    Store.RefreshInFull();
    TMSTreeNode* daily = FindNextLink(Store, "daily", nullptr);
    ASSERT_NE(daily, nullptr);
    Store.CheckResults().Record("\\News\\Daily.url", imgLinkBroken);
    daily->SetImageIndex(imgLinkChecking);
    // A link the run has not reached shows "not tested", whatever was remembered for it.
    TMSTreeNode* weather = FindNextLink(Store, "weather", nullptr);
    ASSERT_NE(weather, nullptr);
    Store.CheckResults().Record("\\News\\Deep\\Weather.url", imgLinkBroken);
    EXPECT_EQ(FindLinks(Store, "daily").size(), 1u);
    EXPECT_EQ(FindNextLink(Store, "weather", nullptr), weather);
    EXPECT_EQ(daily->ImageIndex(), imgLinkChecking);
    EXPECT_EQ(weather->ImageIndex(), imgLinkUnchecked);
}

// The search decides each link as the store's ReadURL would: many links, shared among reading
// threads in runs that do not end where folders do, and links whose names hold backslashes
// (names no listing gives, but a snapshot may): one first in its folder, which must not change
// the folder its siblings are read in, and one that begins with it.
TEST(FindLinks, DecidesEachLinkAsReadUrlDoes) {
    mosswick::test::TempFolder disk;
    constexpr int kLinks = 4500;
    for (int i = 0; i < kLinks; ++i)
        disk.createFile(
            "Favorites/Folder " + std::to_string(i / 47) + "/Link " + std::to_string(i) + ".url",
            "[InternetShortcut]\r\nURL=http://site" + std::to_string(i % 3) + ".example.org/\r\n");
    disk.createFile("Favorites/Folder 1/Folder 1/Odd.url",
                    "[InternetShortcut]\r\nURL=http://site0.example.org/\r\n");
    TMSTreeNodes items;
    TFavoritesStore store(items);
    store.SetFavoritesPath(disk.pathOf("Favorites"));
    store.RefreshInFull();
    TMSTreeNode* folder1 = store.RootNode()->GetFirstChild();
    while (folder1 && folder1->Text() != "Folder 1")
        folder1 = folder1->GetNextSibling();
    ASSERT_NE(folder1, nullptr);
    TMSTreeNode* odd = items.AddChild(folder1, "Folder 1\\Odd");
    odd->MoveTo(folder1->GetFirstChild(), nmInsert);
    items.AddChild(folder1, "\\Folder 1\\Odd");

    for (const char* typed : {"site0.example", "SITE2 link"}) {
        SCOPED_TRACE(typed);
        const TFindWords words(typed);
        std::vector<std::string> expected;
        for (TMSTreeNode* node = items.GetFirstNode(); node; node = node->GetNext())
            if (!IsFolderNode(node) && words.HeldBy(node->Text(), store.ReadURL(node)))
                expected.push_back(store.ItemPath(node));
        ASSERT_GT(expected.size(), 1000u);
        std::vector<std::string> found;
        for (const TMSTreeNode* node : FindLinks(store, typed))
            found.push_back(store.ItemPath(node));
        EXPECT_EQ(found, expected);
    }
    EXPECT_EQ(FindNextLink(store, "site0.example", folder1), odd);
}

} // namespace
