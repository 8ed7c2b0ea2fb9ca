// "Open archived copy": the archive's address at the shortcut's date in UTC, never for an
// address that holds a line break or a NUL, and only for a broken link whose file is there,
// through the same opener as "Browse url".

#include "core/LinkImage.h"
#include "favorites/ArchivedCopy.h"
#include "favorites/FavoritesStore.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/time.h>
#include <vector>

namespace {

using mosswick::test::TempFolder;

constexpr std::int64_t SavedAt = 1762184096; // 2025-11-03 15:34:56 UTC

TEST(ArchivedCopy, AddressAtTheMomentInUtc) {
    const struct {
        std::string Address;
        std::int64_t When;
        std::string Expected;
    } cases[] = {
        {"http://example.org/a?b=c#d", SavedAt,
         "https://web.archive.org/web/20251103153456/http://example.org/a?b=c#d"},
        {"https://example.org/", 0,
         "https://web.archive.org/web/19700101000000/https://example.org/"},
        {"", SavedAt, ""},
        {"http://example.org/\r\nX: y", SavedAt, ""},
        {"http://example.org/\nX", SavedAt, ""},
        {std::string("http://example.org/\0x", 21), SavedAt, ""},
        {"http://example.org/", -1, ""},
        {"http://example.org/", 253402300800, ""},      // the year 10000
        {"http://example.org/", 67768036160177304, ""}, // a year past the largest int
        {"http://example.org/", std::numeric_limits<std::int64_t>::max(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveAddress(c.Address, c.When), c.Expected) << c.Address << " " << c.When;
}

TEST(ArchivedCopy, OpensOnlyForABrokenLinkWhoseFileIsThere) {
    TempFolder disk;
    for (const char* name : {"Dead", "Alive", "Deleted"}) {
        const std::string file = disk.createFile(std::string("Favorites/") + name + ".url",
                                                 "[InternetShortcut]\r\nURL=http://example.org/" +
                                                     std::string(name) + "\r\n");
        const timeval times[2] = {{SavedAt, 0}, {SavedAt, 0}};
        ASSERT_EQ(::utimes(file.c_str(), times), 0);
    }
    TMSTreeNodes items;
    TFavoritesStore store(items);
    store.SetFavoritesPath(disk.pathOf("Favorites"));
    store.RefreshInFull();
    store.CheckResults().Record("\\Dead.url", imgLinkBroken);
    store.CheckResults().Record("\\Alive.url", imgLinkOk);
    store.CheckResults().Record("\\Deleted.url", imgLinkBroken);
    std::remove(disk.pathOf("Favorites/Deleted.url").c_str());

    std::vector<std::string> opened;
    TDesktop desktop;
    desktop.Open = [&](const std::string& Address) {
        opened.push_back(Address);
        return true;
    };
    const auto node = [&](const std::string& Text) {
        for (TMSTreeNode* n = store.RootNode(); n; n = n->GetNext())
            if (n->Text() == Text)
                return n;
        return static_cast<TMSTreeNode*>(nullptr);
    };
    EXPECT_TRUE(OpenArchivedCopy(store.Scope(), node("Dead"), desktop));
    EXPECT_FALSE(OpenArchivedCopy(store.Scope(), node("Alive"), desktop));
    EXPECT_FALSE(OpenArchivedCopy(store.Scope(), node("Deleted"), desktop));
    EXPECT_FALSE(OpenArchivedCopy(store.Scope(), store.RootNode(), desktop));
    EXPECT_FALSE(OpenArchivedCopy(store.Scope(), nullptr, desktop));
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "https://web.archive.org/web/20251103153456/http://example.org/Dead"}));
}

} // namespace
