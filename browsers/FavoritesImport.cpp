#include "browsers/FavoritesImport.h"

#include "browsers/FileHandle.h"
#include "browsers/SafeFileNames.h"
#include "browsers/ScratchFolder.h"
#include "favorites/ItemCommands.h"
#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"
#include "platform/FileOps.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* HiddenPrefix = ".mosswick-import-";
constexpr const char* ShortcutExtension = ".url";
constexpr const char* Untitled = "Untitled";
// Items between two reports of progress (and looks at the stop request).
constexpr std::size_t ReportInterval = 256;
// Room kept in every path for the numbering of the new folder's name.
constexpr std::size_t NumberRoom = 8;
// A name needs at least this many bytes to be told apart from its siblings.
constexpr std::size_t SmallestNameRoom = 16;
// Clashes a file system may add to those the names already avoid (one that folds letter case).
constexpr int CreateAttempts = 1000;
constexpr std::time_t StaleAfter = 24 * 60 * 60;

bool HasScheme(std::string_view Address, std::string_view Scheme) {
    if (Address.size() <= Scheme.size() || Address[Scheme.size()] != ':')
        return false;
    for (std::size_t i = 0; i < Scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(Address[i])) != Scheme[i])
            return false;
    return true;
}

std::string_view Trimmed(std::string_view Text) {
    const std::size_t first = Text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(" \t") - first + 1);
}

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

// Dates a file or folder with Time (when known), its last change and last access alike.
void SetTime(int Handle, TBookmarkTime Time) {
    if (Time <= 0)
        return;
    const timespec times[2] = {{static_cast<time_t>(Time), 0}, {static_cast<time_t>(Time), 0}};
    ::futimens(Handle, times);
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

// One folder being written: its open handle, the length of the path it will have once in
// place, and the names given out in it.
struct TLevel {
    TFileHandle Handle;
    std::size_t PathBytes = 0;
    TFolderNames Names;
};

class TImportWriter {
public:
    TImportWriter(const TBookmarkTree& Tree, const TBookmarkProgress& Progress)
        : FTree(Tree), FProgress(Progress) {}

    TImportCounts Write(const std::string& Top, std::size_t TopPathBytes) {
        TLevel top;
        top.Handle = TFileHandle(::open(Top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (top.Handle.Get() < 0)
            CannotCreate(Top, errno);
        top.PathBytes = TopPathBytes;
        FLevels.push_back(std::move(top));
        FTotal = FTree.Size() - 1;
        WalkBookmarks(
            FTree, TBookmarkTree::Root, [this](std::size_t Node) { Enter(Node); },
            [this](std::size_t Folder) { Leave(Folder); });
        return FCounts;
    }

private:
    void Enter(std::size_t Node) {
        if (++FDone % ReportInterval == 0) {
            FProgress.ThrowIfCancelled();
            FProgress.Tell(TBookmarkStage::Writing, FDone, FTotal);
        }
        const TBookmark& bookmark = FTree[Node];
        if (bookmark.Kind == TBookmarkKind::Folder)
            EnterFolder(bookmark);
        else
            WriteLink(bookmark);
    }

    void Leave(std::size_t Folder) {
        if (Folder == TBookmarkTree::Root)
            return; // the new folder itself keeps the time of the import
        SetTime(FLevels.back().Handle.Get(), FTree[Folder].Added);
        FLevels.pop_back();
    }

    // How many bytes a name in the current folder may take.
    std::size_t NameRoom() const {
        const std::size_t used = FLevels.back().PathBytes + 1;
        const std::size_t room = used < PATH_MAX - 1 ? PATH_MAX - 1 - used : 0;
        if (room < SmallestNameRoom)
            throw EBookmarkError("The bookmark folders nest too deep, with names too long, for "
                                 "the file system to hold their paths.");
        return std::min<std::size_t>(room, NAME_MAX);
    }

    // Creates an entry under a free name: Create returns a handle, or -1 with errno set. A name
    // the file system refuses is made portable; one it takes for another (letter case) is
    // numbered further.
    template <class TCreate>
    std::pair<TFileHandle, std::size_t> CreateEntry(const TBookmark& Bookmark,
                                                    std::string_view Extension,
                                                    std::string_view Fallback, TCreate&& Create) {
        TLevel& level = FLevels.back();
        const std::size_t room = NameRoom();
        TNameStrictness strictness = TNameStrictness::Faithful;
        for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
            const std::string name =
                level.Names.Claim(Bookmark.Title, Extension, room, Fallback, strictness);
            const int handle = Create(level.Handle.Get(), name);
            if (handle >= 0)
                return {TFileHandle(handle), level.PathBytes + 1 + name.size()};
            if ((errno == EINVAL || errno == EILSEQ) && strictness == TNameStrictness::Faithful)
                strictness = TNameStrictness::Portable;
            else if (errno != EEXIST)
                CannotCreate(name, errno);
        }
        CannotCreate(Bookmark.Title, EEXIST);
    }

    void EnterFolder(const TBookmark& Folder) {
        auto [handle, pathBytes] =
            CreateEntry(Folder, "", Untitled, [](int Parent, const std::string& Name) {
                if (::mkdirat(Parent, Name.c_str(), 0777) != 0)
                    return -1;
                return ::openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            });
        TLevel level;
        level.Handle = std::move(handle);
        level.PathBytes = pathBytes;
        FLevels.push_back(std::move(level));
        ++FCounts.Folders;
    }

    void WriteLink(const TBookmark& Link) {
        const std::string_view address = Trimmed(Link.Address);
        std::optional<TPassOverReason> reason = PassOverReasonOf(address);
        std::optional<std::string> text;
        if (!reason && !(text = NewShortcutText(address)))
            reason = TPassOverReason::LineBreak;
        if (reason) {
            ++FCounts.PassedOver[static_cast<std::size_t>(*reason)];
            return;
        }
        const std::string_view host = HostOf(address);
        const auto [file, pathBytes] =
            CreateEntry(Link, ShortcutExtension, host.empty() ? Untitled : host,
                        [](int Parent, const std::string& Name) {
                            return ::openat(Parent, Name.c_str(),
                                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                        });
        WriteAll(file.Get(), *text, Link.Title);
        SetTime(file.Get(), Link.Added);
        ++FCounts.Links;
    }

    const TBookmarkTree& FTree;
    const TBookmarkProgress& FProgress;
    std::vector<TLevel> FLevels;
    TImportCounts FCounts;
    std::size_t FDone = 0;
    std::size_t FTotal = 0;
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

std::optional<TPassOverReason> PassOverReasonOf(std::string_view Address) {
    Address = Trimmed(Address);
    if (Address.empty())
        return TPassOverReason::Empty;
    if (HasScheme(Address, "javascript"))
        return TPassOverReason::JavaScript;
    if (HasScheme(Address, "place"))
        return TPassOverReason::Place;
    if (HasScheme(Address, "data"))
        return TPassOverReason::Data;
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
    RemoveStaleImports(FavoritesFolder);
    TScratchFolder building(FavoritesFolder, HiddenPrefix, 0777);
    TImportResult result;
    const std::size_t topPathBytes = FavoritesFolder.size() + 1 + FolderName.size() + NumberRoom;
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
    const char* const why[PassOverReasonCount] = {
        "javascript: (bookmarklets, which are programs, not pages)",
        "place: (Firefox's own queries)", "data: (the page held in the address)",
        "without an address", "with a line break in the address"};
    for (std::size_t reason = 0; reason < PassOverReasonCount; ++reason)
        if (counts.PassedOver[reason] > 0)
            text += "\n  " + std::to_string(counts.PassedOver[reason]) + " " + why[reason];
    return text;
}
