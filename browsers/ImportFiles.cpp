#include "browsers/ImportFiles.h"

#include "datafiles/Utf8Escape.h"
#include "favorites/BrowserAddress.h"
#include "favorites/NodePaths.h"
#include "platform/DiskPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* Untitled = "Untitled";
// A name needs at least this many bytes to be told apart from its siblings.
constexpr std::size_t SmallestNameRoom = 16;
// Clashes a file system may add to those the names already avoid (one that folds letter case).
constexpr int CreateAttempts = 1000;

[[noreturn]] void CannotCreate(const std::string& Name, int ErrorCode) {
    throw EBookmarkError("Cannot create file \"" + Name + "\". " + SysErrorMessage(ErrorCode));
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

timespec AsTime(TBookmarkTime Time) {
    return {static_cast<time_t>(Time), 0};
}

// Creates an entry of Folder under a free name for Bookmark: Create makes it and returns -1
// with errno set when it cannot. A name the file system refuses is made portable; one it takes
// for another (letter case) is numbered further. Returns the name.
std::string CreateEntry(TNewFolder& Folder, const TBookmark& Bookmark, std::string_view Extension,
                        std::string_view Fallback,
                        const std::function<int(const std::string& Name)>& Create) {
    const std::size_t used = Folder.PathBytes + 1;
    const std::size_t room = used < PATH_MAX - 1 ? PATH_MAX - 1 - used : 0;
    if (room < SmallestNameRoom)
        throw EBookmarkError("The bookmark folders nest too deep, with names too long, for the "
                             "file system to hold their paths.");
    // A name the export could not write as UTF-8 comes back with its own bytes.
    const std::string title = Utf8Unescaped(Bookmark.Title);
    TNameStrictness strictness = TNameStrictness::Faithful;
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        std::string name = Folder.Names.Claim(title, Extension, std::min<std::size_t>(room, NAME_MAX),
                                              Fallback, strictness);
        if (Create(name) >= 0)
            return name;
        if ((errno == EINVAL || errno == EILSEQ) && strictness == TNameStrictness::Faithful)
            strictness = TNameStrictness::Portable;
        else if (errno != EEXIST)
            CannotCreate(name, errno);
    }
    CannotCreate(Bookmark.Title, EEXIST);
}

} // namespace

TNewFolder MakeFolder(TNewFolder& Parent, const TBookmark& Bookmark) {
    const std::string name =
        CreateEntry(Parent, Bookmark, "", Untitled, [&](const std::string& Name) {
            return ::mkdir((Parent.Path + "/" + Name).c_str(), 0777);
        });
    return {Parent.Path + "/" + name, Parent.PathBytes + 1 + name.size(), {}};
}

TFileHandle OpenForEntries(const TNewFolder& Folder) {
    TFileHandle handle(::open(Folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.Get() < 0)
        CannotCreate(Folder.Path, errno);
    return handle;
}

void WriteShortcutFile(TNewFolder& Folder, int FolderHandle, const TBookmark& Link,
                       std::string_view Address, std::string_view Text) {
    const std::string_view host = HostAndPortOf(Address);
    TFileHandle file;
    CreateEntry(Folder, Link, kShortcutExtension, host.empty() ? Untitled : host,
                [&](const std::string& Name) {
                    file = TFileHandle(::openat(FolderHandle, Name.c_str(),
                                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
                    return file.Get();
                });
    WriteAll(file.Get(), Text, Link.Title);
    if (Link.Added > 0) {
        const timespec times[2] = {AsTime(Link.Added), AsTime(Link.Added)};
        ::futimens(file.Get(), times);
    }
}

void SetFolderTime(const std::string& Path, TBookmarkTime Time) {
    if (Time <= 0)
        return;
    const timespec times[2] = {AsTime(Time), AsTime(Time)};
    ::utimensat(AT_FDCWD, Path.c_str(), times, 0);
}
