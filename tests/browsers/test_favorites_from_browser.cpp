// A first start's Favorites folder made from a browser's store: a new folder holds the
// bookmarks at its top, an existing one gets them as an imported folder, and a store or a place
// that does not serve leaves nothing behind.
#include "browsers/FavoritesFromBrowser.h"
#include "tests/browsers/BookmarkOutline.h"
#include "tests/browsers/PlacesDatabase.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace mosswick::test;
namespace fs = std::filesystem;

namespace {

// Runs MakeFavoritesFromBrowser on real files in a temporary home and checks both the returned
// record and what is on disk afterwards. The target folder decides the outcome: a missing one is
// created and filled directly, while an existing one keeps its entries and gains one subfolder.
// Bad input must raise EBookmarkError and leave the home as it was.
TEST(FavoritesFromBrowser, ANewFolderHoldsTheBookmarksAtItsTop) {
    TempFolder home;
    const std::string places = home.pathOf("places.sqlite");
    ASSERT_TRUE(MakePlaces(places));

    // Neither "deep" nor "deep/er" exists yet, so the parents must be made as well. The trailing
    // slash must be gone from the path reported back.
    const TFavoritesFromBrowser made =
        MakeFavoritesFromBrowser(places, home.pathOf("deep/er/Favorites/"));
    EXPECT_EQ(made.FavoritesFolder, home.pathOf("deep/er/Favorites"));
    EXPECT_EQ(made.Import.FolderName, "Favorites");
    EXPECT_EQ(made.Import.Counts.Links, 3u);
    EXPECT_TRUE(fs::is_regular_file(made.FavoritesFolder + "/Bookmarks Toolbar/Example.url"))
        << ::testing::PrintToString(Names(made.FavoritesFolder));
    // The new folder must be alone in its parent, so a working copy left beside it would fail.
    EXPECT_EQ(Names(home.pathOf("deep/er")), std::vector<std::string>{"Favorites"});
}

TEST(FavoritesFromBrowser, AnExistingFolderGetsAnImportedFolder) {
    TempFolder home;
    home.createFile("Favorites/Old.url", "[InternetShortcut]\r\nURL=http://old.example/\r\n");
    const TFavoritesFromBrowser made =
        MakeFavoritesFromBrowser(FixturePath("Bookmarks.json"), home.pathOf("Favorites"));
    EXPECT_EQ(made.FavoritesFolder, home.pathOf("Favorites"));
    // Only the two ends of the name are checked; the text between them is free. The exact name is
    // then taken from the result for the listing below.
    EXPECT_TRUE(made.Import.FolderName.starts_with("Imported ")) << made.Import.FolderName;
    EXPECT_TRUE(made.Import.FolderName.ends_with(" (Chromium)")) << made.Import.FolderName;
    EXPECT_EQ(Names(home.pathOf("Favorites")),
              (std::vector<std::string>{made.Import.FolderName, "Old.url"}));
}

TEST(FavoritesFromBrowser, WhatCannotServeLeavesNothing) {
    TempFolder home;
    home.createFile("notes.txt", "not bookmarks");
    home.createFile("taken", "a file");
    const struct {
        std::string Store;
        std::string Folder;
        const char* Says;
    } kCases[] = {
        {home.pathOf("notes.txt"), home.pathOf("Favorites"), "This is not a bookmark file."},
        {home.pathOf("missing/places.sqlite"), home.pathOf("Favorites"), ""},
        {FixturePath("Bookmarks.json"), home.pathOf("taken"), "is a file, not a folder"},
        {FixturePath("Bookmarks.json"), "relative/Favorites", "is no folder to make"},
        {FixturePath("Bookmarks.json"), "/", "is no folder to make"},
    };
    // The cases share one home, so something left behind by one would also fail those after it.
    for (const auto& bad : kCases) {
        SCOPED_TRACE(bad.Store + " -> " + bad.Folder);
        try {
            (void)MakeFavoritesFromBrowser(bad.Store, bad.Folder);
            ADD_FAILURE() << "no error";
        } catch (const EBookmarkError& error) {
            // An empty Says is found at position 0 of every string, so the missing store may give
            // any message, as long as the error is an EBookmarkError.
            EXPECT_NE(std::string(error.what()).find(bad.Says), std::string::npos)
                << error.what();
        }
        // Runs after each case, whether it threw or not; "taken" must still be there.
        EXPECT_EQ(Names(home.path()), (std::vector<std::string>{"notes.txt", "taken"}));
    }
}

} // namespace
