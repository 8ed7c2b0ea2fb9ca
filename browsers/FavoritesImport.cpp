#include "browsers/FavoritesImport.h"

#include "browsers/FileHandle.h"
#include "browsers/SafeFileNames.h"
#include "browsers/ScratchFolder.h"
#include "browsers/SharedWork.h"
#include "datafiles/Utf8Escape.h"
#include "favorites/BrowserAddress.h"
#include "favorites/ItemCommands.h"
#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"
#include "platform/FileOps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* HiddenPrefix = ".mosswick-import-";
constexpr const char* ShortcutExtension = ".url";
constexpr const char* Untitled = "Untitled";
// Threads that write the links, a folder each at a time.
constexpr unsigned MaxWriters = 4;
// Items between two reports of progress (and looks at the stop request).
constexpr std::size_t ReportInterval = 256;
// Room kept in every path for the numbering of the new folder's name.
constexpr std::size_t NumberRoom = 8;
// A name needs at least this many bytes to be told apart from its siblings.
constexpr std::size_t SmallestNameRoom = 16;
// Clashes a file system may add to those the names already avoid (one that folds letter case).
constexpr int CreateAttempts = 1000;
constexpr std::time_t StaleAfter = 24 * 60 * 60;

// The host of an address, for a link without a title.
std::string_view HostOf(std::string_view Address) {
    const std::size_t start = Address.find("://");
    if (start == std::string_view::npos)
        return {};
    std::string_view authority = Address.substr(start + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    return authority;
}

[[noreturn]] void CannotCreate(const std::string& Name, int ErrorCode) {
    throw EBookmarkError("Cannot create file \"" + Name + "\". " + SysErrorMessage(ErrorCode));
}

// Dates the folder at Path with Time (when known), its last change and last access alike.
void SetTime(const std::string& Path, TBookmarkTime Time) {
    if (Time <= 0)
        return;
    const timespec times[2] = {{static_cast<time_t>(Time), 0}, {static_cast<time_t>(Time), 0}};
    ::utimensat(AT_FDCWD, Path.c_str(), times, 0);
}

void WriteAll(int Handle, std::string_view Bytes, const std::string& Name) {
    while (!Bytes.empty()) {
        const ssize_t put = ::write(Handle, Bytes.data(), Bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            CannotCreate(Name, errno);
        Bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// One folder of the new tree: where it is while being built, how long its path will be once in
// place, the names given out in it, and what became of its links.
struct TFolderJob {
    std::size_t Node; // the bookmark folder; the root for the new folder itself
    std::string Path;
    std::size_t PathBytes = 0;
    TFolderNames Names;
    TImportCounts Counts;
};

// Writes in three steps: the folders, one after the other in tree order; then their links, a few
// folders at a time, each folder's in its order (making many small files is mostly waiting on
// the file system, which serves several folders at once); then the folders' dates, which making
// their content changed.
class TImportWriter {
public:
    TImportWriter(const TBookmarkTree& Tree, const TBookmarkProgress& Progress)
        : FTree(Tree), FProgress(Progress), FTotal(Tree.Size() - 1) {}

    TImportCounts Write(const std::string& Top, std::size_t TopPathBytes) {
        MakeFolders(Top, TopPathBytes);
        WriteLinks();
        TImportCounts counts;
        for (const TFolderJob& folder : FFolders) {
            SetTime(folder.Path, FTree[folder.Node].Added);
            counts.Links += folder.Counts.Links;
            for (std::size_t reason = 0; reason < PassOverReasonCount; ++reason)
                counts.PassedOver[reason] += folder.Counts.PassedOver[reason];
        }
        counts.Folders = FFolders.size() - 1;
        return counts;
    }

private:
    void MakeFolders(const std::string& Top, std::size_t TopPathBytes) {
        FFolders.push_back({TBookmarkTree::Root, Top, TopPathBytes, {}, {}});
        for (std::size_t at = 0; at < FFolders.size(); ++at) {
            for (const std::size_t child : FTree[FFolders[at].Node].Children) {
                if (FTree[child].Kind != TBookmarkKind::Folder)
                    continue;
                Step();
                TFolderJob& parent = FFolders[at];
                const std::string name =
                    CreateEntry(parent, FTree[child], "", Untitled, [&](const std::string& Name) {
                        return ::mkdir((parent.Path + "/" + Name).c_str(), 0777);
                    });
                std::string path = parent.Path + "/" + name;
                const std::size_t pathBytes = parent.PathBytes + 1 + name.size();
                FFolders.push_back({child, std::move(path), pathBytes, {}, {}}); // parent stays put
            }
        }
    }

    void WriteLinks() {
        ForEachOnThreads(FFolders.size(), MaxWriters,
                         [this](std::size_t Index) { WriteLinksOf(FFolders[Index]); });
    }

    void WriteLinksOf(TFolderJob& Folder) {
        const TFileHandle handle(::open(Folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (handle.Get() < 0)
            CannotCreate(Folder.Path, errno);
        for (const std::size_t child : FTree[Folder.Node].Children) {
            if (FTree[child].Kind != TBookmarkKind::Link)
                continue;
            Step();
            WriteLink(Folder, handle.Get(), FTree[child]);
        }
    }

    // One more item done: now and then the progress is told and the stop request looked at.
    void Step() {
        const std::size_t done = ++FDone;
        if (done % ReportInterval != 0)
            return;
        FProgress.ThrowIfCancelled();
        const std::lock_guard lock(FReportLock); // one report at a time, whichever thread
        FProgress.Tell(TBookmarkStage::Writing, done, FTotal);
    }

    // Creates an entry of Folder under a free name for Bookmark: Create makes it and returns -1
    // with errno set when it cannot. A name the file system refuses is made portable; one it
    // takes for another (letter case) is numbered further. Returns the name.
    template <class TCreate>
    std::string CreateEntry(TFolderJob& Folder, const TBookmark& Bookmark,
                            std::string_view Extension, std::string_view Fallback,
                            TCreate&& Create) {
        const std::size_t used = Folder.PathBytes + 1;
        const std::size_t room = used < PATH_MAX - 1 ? PATH_MAX - 1 - used : 0;
        if (room < SmallestNameRoom)
            throw EBookmarkError("The bookmark folders nest too deep, with names too long, for "
                                 "the file system to hold their paths.");
        // A name the export could not write as UTF-8 comes back with its own bytes.
        const std::string title = Utf8Unescaped(Bookmark.Title);
        TNameStrictness strictness = TNameStrictness::Faithful;
        for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
            std::string name = Folder.Names.Claim(
                title, Extension, std::min<std::size_t>(room, NAME_MAX), Fallback, strictness);
            if (Create(name) >= 0)
                return name;
            if ((errno == EINVAL || errno == EILSEQ) && strictness == TNameStrictness::Faithful)
                strictness = TNameStrictness::Portable;
            else if (errno != EEXIST)
                CannotCreate(name, errno);
        }
        CannotCreate(Bookmark.Title, EEXIST);
    }

    void WriteLink(TFolderJob& Folder, int Handle, const TBookmark& Link) {
        const std::string address = ImportedAddress(Link.Address);
        std::optional<TPassOverReason> reason = PassOverReasonOf(address);
        std::optional<std::string> text;
        if (!reason && !(text = NewShortcutText(address)))
            reason = TPassOverReason::ControlCharacter; // no line of its own: refused above too
        if (reason) {
            ++Folder.Counts.PassedOver[static_cast<std::size_t>(*reason)];
            return;
        }
        const std::string_view host = HostOf(address);
        TFileHandle file;
        CreateEntry(Folder, Link, ShortcutExtension, host.empty() ? Untitled : host,
                    [&](const std::string& Name) {
                        file = TFileHandle(::openat(Handle, Name.c_str(),
                                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
                        return file.Get();
                    });
        WriteAll(file.Get(), *text, Link.Title);
        if (Link.Added > 0) {
            const timespec times[2] = {{static_cast<time_t>(Link.Added), 0},
                                       {static_cast<time_t>(Link.Added), 0}};
            ::futimens(file.Get(), times);
        }
        ++Folder.Counts.Links;
    }

    const TBookmarkTree& FTree;
    const TBookmarkProgress& FProgress;
    const std::size_t FTotal;
    std::deque<TFolderJob> FFolders;
    std::atomic<std::size_t> FDone{0};
    std::mutex FReportLock;
};

// Hidden folders of imports that were cut short long ago; an import running now in another
// session of the user is younger than that.
void RemoveStaleImports(const std::string& FavoritesFolder) {
    DIR* folder = ::opendir(FavoritesFolder.c_str());
    if (!folder)
        return;
    std::vector<std::string> stale;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name.starts_with(HiddenPrefix) &&
            ::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode) && now - info.st_mtime > StaleAfter)
            stale.push_back(FavoritesFolder + "/" + name);
    }
    ::closedir(folder);
    for (const std::string& path : stale)
        RemoveFolderTree(path);
}

// Renames the finished folder Built to FolderName, or the first of "FolderName (2)", ... that
// is free; returns the name it got.
std::string MoveIntoPlace(const std::string& Built, const std::string& FavoritesFolder,
                          const std::string& FolderName) {
    for (unsigned number = 1;; ++number) {
        const std::string name =
            number == 1 ? FolderName : FolderName + " (" + std::to_string(number) + ")";
        const TFileOpResult moved = RenameNoReplace(Built, FavoritesFolder + "/" + name);
        if (moved.Ok)
            return name;
        if (!AnyItemAt(FavoritesFolder + "/" + name) || number > 9999)
            throw EBookmarkError("Cannot create file \"" + FavoritesFolder + "/" + name + "\". " +
                                 moved.Message);
    }
}

std::string Counted(std::size_t Count, const char* One, const char* Many) {
    return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

} // namespace

std::string ImportedAddress(std::string_view Address) {
    return AddressAsBrowsersRead(Utf8Unescaped(Address));
}

std::optional<TPassOverReason> PassOverReasonOf(std::string_view Address) {
    static_assert(static_cast<int>(TPassOverReason::ControlCharacter) ==
                  static_cast<int>(TAddressRefusal::ControlCharacter));
    if (const std::optional<TAddressRefusal> refusal = AddressRefusal(Address))
        return static_cast<TPassOverReason>(*refusal);
    // Written whole, it would be read back cut, and the cut address checked and exported as if
    // it were the bookmark.
    if (Address.size() > kMaxShortcutAddress)
        return TPassOverReason::TooLong;
    return std::nullopt;
}

std::size_t TImportCounts::PassedOverTotal() const {
    std::size_t total = 0;
    for (const std::size_t count : PassedOver)
        total += count;
    return total;
}

std::string ImportFolderName(TBookmarkFormat Format, std::time_t Now) {
    std::tm local{};
    char date[16] = {};
    if (!::localtime_r(&Now, &local) || !std::strftime(date, sizeof date, "%Y-%m-%d", &local))
        return std::string("Imported (") + FormatLabel(Format) + ")";
    return std::string("Imported ") + date + " (" + FormatLabel(Format) + ")";
}

TImportResult ImportBookmarks(const TBookmarkTree& Tree, const std::string& FavoritesFolder,
                              const std::string& FolderName, const TBookmarkProgress& Progress) {
    // Never a folder of the system's top: a start that found no Favorites folder has none.
    if (FavoritesFolder.empty() || FolderName.empty())
        throw EBookmarkError("There is no Favorites folder to import into.");
    RemoveStaleImports(FavoritesFolder);
    TScratchFolder building(FavoritesFolder, HiddenPrefix, 0777);
    TImportResult result;
    // Every path must fit both while it is being built and once the folder is in place.
    const std::size_t topPathBytes = std::max(
        building.Path().size(), FavoritesFolder.size() + 1 + FolderName.size() + NumberRoom);
    result.Counts = TImportWriter(Tree, Progress).Write(building.Path(), topPathBytes);
    Progress.ThrowIfCancelled();
    result.FolderName = MoveIntoPlace(building.Path(), FavoritesFolder, FolderName);
    building.Keep();
    return result;
}

std::string ImportSummary(const TImportResult& Result) {
    const TImportCounts& counts = Result.Counts;
    std::string text = "Imported " + Counted(counts.Links, "link", "links") + " in " +
                       Counted(counts.Folders, "folder", "folders") + " into \"" +
                       Result.FolderName + "\".";
    if (counts.PassedOverTotal() == 0)
        return text;
    text += "\nPassed over " + Counted(counts.PassedOverTotal(), "link", "links") + ":";
    // "#" stands where the count goes.
    const std::string_view why[PassOverReasonCount] = {
        "# javascript: (bookmarklets, which are programs, not pages)",
        "# place: (Firefox's own queries)",
        "# data: (the page held in the address)",
        "# without an address",
        "# with a control character in the address",
        "longer than a shortcut file keeps: #"};
    for (std::size_t reason = 0; reason < PassOverReasonCount; ++reason) {
        if (counts.PassedOver[reason] == 0)
            continue;
        const std::size_t at = why[reason].find('#');
        text += "\n  ";
        text += why[reason].substr(0, at);
        text += std::to_string(counts.PassedOver[reason]);
        text += why[reason].substr(at + 1);
    }
    return text;
}
