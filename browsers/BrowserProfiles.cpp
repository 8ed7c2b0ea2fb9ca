#include "browsers/BrowserProfiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Each folder directly inside Parent that holds a regular file named Store.
void AddProfilesWith(const fs::path& Parent, const char* Store, std::vector<std::string>& Found) {
    std::error_code error;
    for (fs::directory_iterator entry(Parent, error), end; !error && entry != end;
         entry.increment(error)) {
        if (fs::is_regular_file(entry->path() / Store, error))
            Found.push_back(entry->path().string());
    }
}

} // namespace

std::vector<std::string> BrowserProfileFolders(const std::string& Home,
                                               const std::string& ConfigHome) {
    std::vector<std::string> found;
    const fs::path home(Home);
    for (const char* firefox : {".mozilla/firefox", "snap/firefox/common/.mozilla/firefox",
                                ".var/app/org.mozilla.firefox/.mozilla/firefox"})
        AddProfilesWith(home / firefox, "places.sqlite", found);
    const fs::path config(ConfigHome);
    for (const char* chromium :
         {"chromium", "google-chrome", "google-chrome-beta", "microsoft-edge",
          "BraveSoftware/Brave-Browser", "vivaldi", "opera"})
        AddProfilesWith(config / chromium, "Bookmarks", found);
    AddProfilesWith(home / "snap/chromium/common/chromium", "Bookmarks", found);
    std::sort(found.begin(), found.end());
    return found;
}
