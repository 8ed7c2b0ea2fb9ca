// The browsers' profile folders the import's dialog offers: those that hold a bookmark store.
#include "browsers/BrowserProfiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using mosswick::test::TempFolder;

TEST(BrowserProfiles, FoldersThatHoldABookmarkStore) {
    TempFolder home;
    home.createFile(".mozilla/firefox/abc.default-esr/places.sqlite", "x");
    home.createDir(".mozilla/firefox/Crash Reports");
    home.createFile("snap/firefox/common/.mozilla/firefox/snap.default/places.sqlite", "x");
    home.createFile(".config/chromium/Default/Bookmarks", "{}");
    home.createFile(".config/google-chrome/Profile 1/Bookmarks", "{}");
    home.createDir(".config/google-chrome/System Profile");
    home.createDir(".config/BraveSoftware/Brave-Browser/Default/Bookmarks"); // a folder: no store
    const std::string h = home.path();
    EXPECT_EQ(BrowserProfileFolders(h, h + "/.config"),
              (std::vector<std::string>{h + "/.config/chromium/Default",
                                        h + "/.config/google-chrome/Profile 1",
                                        h + "/.mozilla/firefox/abc.default-esr",
                                        h + "/snap/firefox/common/.mozilla/firefox/snap.default"}));
    EXPECT_EQ(BrowserProfileFolders(h + "/nobody", h + "/nobody"), std::vector<std::string>{});
}
