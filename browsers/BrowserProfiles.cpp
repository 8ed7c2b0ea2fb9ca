/*
 * Finds browser profiles by trying a fixed table of places below the user's home and configuration
 * folders. FindBrowserProfiles goes through the table in order, and AddProfilesOf looks one level
 * down in each place for folders that hold the store file. A place that does not exist adds
 * nothing and is no error. The result therefore follows the table first and the path second, while
 * BrowserProfileFolders sorts all paths together.
 */
#include "browsers/BrowserProfiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Which of the two folders given by the caller a place's Path starts from.
enum class TBase { Home, Config };

// One place where a browser keeps its profiles: a folder whose sub-folders are profiles, each
// with its bookmark store in a file named Store.
struct TProfilePlace {
    // Not unique: several places may share a name, as the two for "Firefox" do.
    const char* Browser;
    TBase Base;
    // Must stay relative, since joining an absolute path to the base would drop the base.
    const char* Path;
    const char* Store;
};

constexpr const char* Places = "places.sqlite";
constexpr const char* Bookmarks = "Bookmarks";

// Every place, in the order the first start lists them. Firefox ESR shares Firefox's folders;
// newer Firefox releases keep new profiles under the configuration folder.
constexpr TProfilePlace ProfilePlaces[] = {
    {"Firefox", TBase::Home, ".mozilla/firefox", Places},
    {"Firefox", TBase::Config, "mozilla/firefox", Places},
    {"Firefox (Snap)", TBase::Home, "snap/firefox/common/.mozilla/firefox", Places},
    {"Firefox (Flatpak)", TBase::Home, ".var/app/org.mozilla.firefox/.mozilla/firefox", Places},
    {"Firefox (Flatpak)", TBase::Home, ".var/app/org.mozilla.firefox/config/mozilla/firefox",
     Places},
    {"Chromium", TBase::Config, "chromium", Bookmarks},
    {"Chromium (Snap)", TBase::Home, "snap/chromium/common/chromium", Bookmarks},
    {"Chromium (Flatpak)", TBase::Home, ".var/app/org.chromium.Chromium/config/chromium",
     Bookmarks},
    {"Google Chrome", TBase::Config, "google-chrome", Bookmarks},
    {"Google Chrome Beta", TBase::Config, "google-chrome-beta", Bookmarks},
    {"Google Chrome Dev", TBase::Config, "google-chrome-unstable", Bookmarks},
    {"Google Chrome (Flatpak)", TBase::Home, ".var/app/com.google.Chrome/config/google-chrome",
     Bookmarks},
    {"Brave", TBase::Config, "BraveSoftware/Brave-Browser", Bookmarks},
    {"Brave (Snap)", TBase::Home, "snap/brave/current/.config/BraveSoftware/Brave-Browser",
     Bookmarks},
    {"Brave (Flatpak)", TBase::Home,
     ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser", Bookmarks},
    {"Vivaldi", TBase::Config, "vivaldi", Bookmarks},
    {"Vivaldi Snapshot", TBase::Config, "vivaldi-snapshot", Bookmarks},
    {"Vivaldi (Snap)", TBase::Home, "snap/vivaldi/current/.config/vivaldi", Bookmarks},
    {"Vivaldi (Flatpak)", TBase::Home, ".var/app/com.vivaldi.Vivaldi/config/vivaldi", Bookmarks},
    {"Microsoft Edge", TBase::Config, "microsoft-edge", Bookmarks},
    {"Microsoft Edge Beta", TBase::Config, "microsoft-edge-beta", Bookmarks},
    {"Microsoft Edge Dev", TBase::Config, "microsoft-edge-dev", Bookmarks},
    {"Microsoft Edge (Flatpak)", TBase::Home, ".var/app/com.microsoft.Edge/config/microsoft-edge",
     Bookmarks},
    {"Opera", TBase::Config, "opera", Bookmarks},
};

// Each folder directly inside Place's folder that holds a regular file named as its store.
void AddProfilesOf(const TProfilePlace& Place, const fs::path& Parent,
                   std::vector<TBrowserProfile>& Found) {
    std::vector<TBrowserProfile> here;
    std::error_code error;
    // The overloads with an error code do not throw for a folder that is missing or cannot be
    // read: the loop just ends, and what was found before the error is kept.
    for (fs::directory_iterator entry(Parent, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path store = entry->path() / Place.Store;
        // Kept apart from error, because a sub-folder without a store sets it, and that must not
        // end the loop over the others.
        std::error_code notFile;
        if (fs::is_regular_file(store, notFile))
            here.push_back({Place.Browser, entry->path().string(), store.string()});
    }
    // A directory is listed in no particular order. Only this place's profiles are sorted, which
    // leaves the table's order of browsers intact. The comparison is by character, so "Profile 10"
    // comes before "Profile 2".
    std::sort(here.begin(), here.end(), [](const TBrowserProfile& A, const TBrowserProfile& B) {
        return A.Folder < B.Folder;
    });
    Found.insert(Found.end(), here.begin(), here.end());
}

} // namespace

std::string TBrowserProfile::Label() const {
    // A Folder ending in "google-chrome/Default" with the browser "Google Chrome" gives "Google
    // Chrome, profile Default".
    return Browser + ", profile " + fs::path(Folder).filename().string();
}

std::vector<TBrowserProfile> FindBrowserProfiles(const std::string& Home,
                                                 const std::string& ConfigHome) {
    std::vector<TBrowserProfile> found;
    for (const TProfilePlace& place : ProfilePlaces) {
        const fs::path base(place.Base == TBase::Home ? Home : ConfigHome);
        // With an empty base the place's path would be relative and searched for below the current
        // directory.
        if (!base.empty())
            AddProfilesOf(place, base / place.Path, found);
    }
    return found;
}

std::vector<std::string> BrowserProfileFolders(const std::string& Home,
                                               const std::string& ConfigHome) {
    std::vector<std::string> folders;
    for (const TBrowserProfile& profile : FindBrowserProfiles(Home, ConfigHome))
        folders.push_back(profile.Folder);
    // The profiles come grouped by browser, so the paths need a sort of their own.
    std::sort(folders.begin(), folders.end());
    return folders;
}
