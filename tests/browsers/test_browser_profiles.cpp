// The browsers' profile folders the import's dialog offers: those that hold a bookmark store.
#include "browsers/BrowserProfiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using mosswick::test::TempFolder;

// Builds throwaway home folders and compares what the profile search returns with exact lists, so
// a missing, extra or misplaced entry fails. BrowserProfileFolders is checked for bare folder
// paths, FindBrowserProfiles for records that carry a store, its folder and a label. Both take the
// home folder and the configuration folder as separate arguments, which lets a test put the second
// one anywhere. The stores hold only a stub such as "x" or "{}", so these tests count on a store
// being found by its place and name, not by its content.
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
    // The expected paths stand in plain string order (".config" before ".mozilla" before "snap"),
    // unlike the Firefox-first order of the labelled list below. The parentheses around the vector
    // keep the commas in its braces from splitting the macro's arguments.
    EXPECT_EQ(BrowserProfileFolders(h, h + "/.config"),
              (std::vector<std::string>{h + "/.config/chromium/Default",
                                        h + "/.config/google-chrome/Profile 1",
                                        h + "/.mozilla/firefox/abc.default-esr",
                                        h + "/snap/firefox/common/.mozilla/firefox/snap.default"}));
    // Folders that don't exist give an empty list, not an exception.
    EXPECT_EQ(BrowserProfileFolders(h + "/nobody", h + "/nobody"), std::vector<std::string>{});
}

// Each browser in each of its usual places, as the first start lists them: Firefox first, then
// the others in a fixed order, with a label a user picks by.
TEST(BrowserProfiles, EveryBrowserInItsUsualPlacesWithALabel) {
    TempFolder home;
    // Row order is part of the test: it becomes the expected order of the labels, so a new place
    // must go in the row where the search reports it.
    const struct {
        const char* Store;
        const char* Label;
    } kPlaces[] = {
        {".mozilla/firefox/a1.default-esr/places.sqlite", "Firefox, profile a1.default-esr"},
        {".mozilla/firefox/b2.default-release/places.sqlite",
         "Firefox, profile b2.default-release"},
        {"cfg/mozilla/firefox/c3.default/places.sqlite", "Firefox, profile c3.default"},
        {"snap/firefox/common/.mozilla/firefox/d4.default/places.sqlite",
         "Firefox (Snap), profile d4.default"},
        {".var/app/org.mozilla.firefox/.mozilla/firefox/e5.default/places.sqlite",
         "Firefox (Flatpak), profile e5.default"},
        {"cfg/chromium/Default/Bookmarks", "Chromium, profile Default"},
        {"snap/chromium/common/chromium/Default/Bookmarks", "Chromium (Snap), profile Default"},
        {".var/app/org.chromium.Chromium/config/chromium/Profile 1/Bookmarks",
         "Chromium (Flatpak), profile Profile 1"},
        {"cfg/google-chrome/Default/Bookmarks", "Google Chrome, profile Default"},
        {".var/app/com.google.Chrome/config/google-chrome/Default/Bookmarks",
         "Google Chrome (Flatpak), profile Default"},
        {"cfg/BraveSoftware/Brave-Browser/Default/Bookmarks", "Brave, profile Default"},
        {"snap/brave/current/.config/BraveSoftware/Brave-Browser/Default/Bookmarks",
         "Brave (Snap), profile Default"},
        {".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Bookmarks",
         "Brave (Flatpak), profile Default"},
        {"cfg/vivaldi/Default/Bookmarks", "Vivaldi, profile Default"},
        {".var/app/com.vivaldi.Vivaldi/config/vivaldi/Default/Bookmarks",
         "Vivaldi (Flatpak), profile Default"},
        {"cfg/microsoft-edge/Default/Bookmarks", "Microsoft Edge, profile Default"},
        {".var/app/com.microsoft.Edge/config/microsoft-edge/Default/Bookmarks",
         "Microsoft Edge (Flatpak), profile Default"},
    };
    std::vector<std::string> expected;
    for (const auto& place : kPlaces) {
        home.createFile(place.Store, "x");
        expected.push_back(place.Label);
    }
    home.createFile("cfg/chromium/Local State", "{}"); // a file beside the profiles
    home.createDir("cfg/vivaldi/System Profile");      // a profile without bookmarks

    // The configuration folder is "cfg", not ".config", so the six rows below "cfg/" are found
    // only if the second argument is used.
    const std::vector<TBrowserProfile> found =
        FindBrowserProfiles(home.path(), home.pathOf("cfg"));
    std::vector<std::string> labels;
    for (const TBrowserProfile& profile : found) {
        labels.push_back(profile.Label());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The added slash keeps a folder "Profile 1" from passing for a store in "Profile
        // 10".
        EXPECT_EQ(profile.Store.rfind(profile.Folder + "/", 0), 0u) << profile.Store;
    }
    // Compares the whole list in order, so a label from "Local State" or "System Profile" would
    // fail here too.
    EXPECT_EQ(labels, expected);
}
