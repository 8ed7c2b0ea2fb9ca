#pragma once

// Where the browsers of this user keep their bookmarks: for the first start, which offers to make
// the Favorites folder from one of them, and for the import's file dialog, which leads to those
// folders (hidden ones, which a user would not find by browsing).

#include <string>
#include <vector>

// A browser profile that holds a bookmark store.
struct TBrowserProfile {
    std::string Browser; // "Firefox", "Chromium (Snap)", "Google Chrome (Flatpak)", ...
    std::string Folder;  // the profile folder
    std::string Store;   // its places.sqlite or Bookmarks file

    // "Firefox, profile 1a2b3c.default-esr": what a user picks it by.
    std::string Label() const;
};

// The profiles that exist below Home (and ConfigHome, the user's configuration folder, usually
// Home/.config) and hold a bookmark store: each Firefox (also ESR) profile with a places.sqlite,
// and each profile of Chromium and the browsers built on it (Google Chrome, Brave, Vivaldi,
// Microsoft Edge, Opera) with a Bookmarks file, as installed from the system's packages, as a
// Flatpak (~/.var/app) or as a Snap (~/snap). Firefox first, then the others, each browser's
// profiles sorted by path.
std::vector<TBrowserProfile> FindBrowserProfiles(const std::string& Home,
                                                 const std::string& ConfigHome);

// The folders of FindBrowserProfiles, sorted by path.
std::vector<std::string> BrowserProfileFolders(const std::string& Home,
                                               const std::string& ConfigHome);
