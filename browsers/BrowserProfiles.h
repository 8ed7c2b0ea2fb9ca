#pragma once

// Where the browsers of this user keep their bookmarks, so that the import's file dialog can
// offer those folders: they are hidden ones, which a user would not find by browsing.

#include <string>
#include <vector>

// The profile folders that exist below Home (and ConfigHome, the user's configuration folder,
// usually Home/.config) and hold a bookmark store: each Firefox profile with a places.sqlite
// (also those of Firefox as a Snap or Flatpak), and each profile of Chromium and the browsers
// built on it (Chrome, Edge, Brave, Vivaldi, Opera) with a Bookmarks file. Sorted by path.
std::vector<std::string> BrowserProfileFolders(const std::string& Home,
                                               const std::string& ConfigHome);
