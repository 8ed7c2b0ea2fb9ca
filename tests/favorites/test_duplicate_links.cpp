// Bookmarks that lead to the same page: the comparison's normal form, and which links count as
// repeats of which.
#include "favorites/DuplicateLinks.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

TEST(DuplicateLinks, NormalForm) {
    const struct {
        const char* address;
        const char* normal;
    } cases[] = {
        {"HTTP://Example.ORG/Path", "http://example.org/Path"}, // the path keeps its case
        {"http://example.org", "http://example.org/"},
        {"http://example.org?q=1", "http://example.org/?q=1"},
        {"http://example.org:80/a", "http://example.org/a"},
        {"https://example.org:443/a", "https://example.org/a"},
        {"ftp://example.org:21/pub", "ftp://example.org/pub"},
        {"http://example.org:443/a", "http://example.org:443/a"}, // not http's own port
        {"https://example.org:8443/a", "https://example.org:8443/a"},
        {"http://example.org/a#part", "http://example.org/a"},
        {"http://example.org#top", "http://example.org/"},
        {"http://User:Pw@Example.org:80/", "http://User:Pw@example.org/"},
        {"http://[2001:DB8::1]:80/", "http://[2001:db8::1]/"},
        {"http://[2001:db8::1]/", "http://[2001:db8::1]/"},
        {"http://example.org/a?b=C#d", "http://example.org/a?b=C"},
        {"mailto:Someone@Example.org#x", "mailto:Someone@Example.org"},
        {"file:///home/me/Doc.html", "file:///home/me/Doc.html"},
        {"not an address", "not an address"},
        {"1http://x", "1http://x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizedAddress(c.address), c.normal) << c.address;
}

TEST(DuplicateLinks, LaterRepeatsPointAtTheFirst) {
    const std::vector<std::string> addresses = {
        "http://example.org/",      // 0
        "https://example.org/",     // 1: another scheme, another page
        "HTTP://EXAMPLE.org:80",    // 2: repeats 0
        "",                         // 3: no address, never a repeat
        "",                         // 4
        "http://example.org/?a=1",  // 5: another query
        "http://example.org/#news", // 6: repeats 0
        "https://example.org",      // 7: repeats 1
    };
    const auto found = FindDuplicates(addresses);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Index, 2u);
    EXPECT_EQ(found[0].First, 0u);
    EXPECT_EQ(found[1].Index, 6u);
    EXPECT_EQ(found[1].First, 0u);
    EXPECT_EQ(found[2].Index, 7u);
    EXPECT_EQ(found[2].First, 1u);
}

// Over a Favorites folder whose folders were never listed: every folder is listed, each group of
// links to one page keeps its earliest link in document order, and the others count as its
// repeats, whatever folder they are in. The tooltip note follows the shortcuts as they are now.
TEST(DuplicateLinks, GatheredAcrossFoldersNotListedYet) {
    mosswick::test::TempFolder disk;
    const auto shortcut = [&](const std::string& Relative, const std::string& Address) {
        disk.createFile("Favorites/" + Relative, "[InternetShortcut]\r\nURL=" + Address + "\r\n");
    };
    shortcut("Top.url", "http://Example.org");
    shortcut("News/Copy.url", "http://example.org:80/#latest");
    shortcut("News/Deep/Again.url", "HTTP://EXAMPLE.ORG/");
    shortcut("News/Deep/Secure.url", "https://example.org/");
    shortcut("Other/Secure too.url", "https://example.org:443");
    shortcut("Other/Query.url", "http://example.org/?q=1");
    shortcut("Other/Empty.url", "");
    shortcut("Other/Empty too.url", "");
    disk.createFile("Favorites/Other/Empty folder/.hidden");
    TMSTreeNodes items;
    TFavoritesStore store(items);
    store.SetFavoritesPath(disk.pathOf("Favorites"));
    store.Refresh(); // the top level only

    const auto found = GatherDuplicateLinks(store);
    // Every folder is listed and, but for the top one, left closed.
    for (const TMSTreeNode* node = items.GetFirstNode(); node; node = node->GetNext()) {
        EXPECT_FALSE(IsPlaceholder(node)) << "a folder was left unlisted";
        EXPECT_EQ(node->Expanded(), node == store.RootNode()) << node->Text();
    }

    // Which link of a group comes first depends on the order the disk lists them in.
    std::map<std::string, std::vector<std::pair<int, std::string>>> groups;
    for (TMSTreeNode* node = items.GetFirstNode(); node; node = node->GetNext())
        if (!IsFolderNode(node))
            groups[NormalizedAddress(store.ReadURL(node))].emplace_back(node->AbsoluteIndex(),
                                                                        store.ItemPath(node));
    std::map<std::string, std::string> expected; // repeat -> first
    for (auto& [address, links] : groups) {
        std::sort(links.begin(), links.end());
        for (std::size_t i = 1; i < links.size() && !address.empty(); ++i)
            expected[links[i].second] = links[0].second;
    }
    ASSERT_EQ(expected.size(), 3u); // two repeats of http, one of https
    std::map<std::string, std::string> got;
    for (const TDuplicateLink& link : found)
        got[store.ItemPath(link.Node)] = store.ItemPath(link.First);
    EXPECT_EQ(got, expected);

    TDuplicateNotes notes;
    notes.Replace(store, found);
    const TDuplicateLink& any = found.front();
    EXPECT_EQ(notes.NoteFor(store, any.Node), "Same address as " + store.ItemPath(any.First));
    EXPECT_EQ(notes.NoteFor(store, any.First), "");
    WriteURL(store.FavoritesPath() + store.ItemPath(any.Node), "http://elsewhere.example.org/");
    EXPECT_EQ(notes.NoteFor(store, any.Node), ""); // no longer the same page
}

} // namespace
