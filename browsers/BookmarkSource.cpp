/*
 * Turns a bookmark file of any of three kinds into a tree, judging the kind by content. A 16-byte
 * probe comes first, so a database is handed to its reader by path and never loaded whole here.
 * Any other file is read into memory under the size limit, and its first significant character
 * decides between the JSON and the Netscape parser. Open and read failures surface as
 * EBookmarkError with text for the user, while a cancel leaves as its own exception.
 */
#include "browsers/BookmarkSource.h"

#include "browsers/ChromiumBookmarks.h"
#include "browsers/FileHandle.h"
#include "browsers/FirefoxPlaces.h"
#include "browsers/NetscapeFile.h"
#include "platform/DiskPath.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t ReadChunk = 1u << 20;
// The explicit length keeps the closing NUL, which is part of the 16-byte header and would be lost
// if the view measured the literal itself.
constexpr std::string_view SqliteMagic("SQLite format 3\0", 16);

[[noreturn]] void TooLarge(const std::string& Path, std::size_t MaxBytes) {
    throw EBookmarkError("The file " + Path + " is larger than " + SizeLimitText(MaxBytes) +
                         ", too large for a bookmark file.");
}

[[noreturn]] void CannotRead(const std::string& Path, int ErrorCode) {
    throw EBookmarkError("Cannot read " + Path + ". " + SysErrorMessage(ErrorCode));
}

// The whole regular file at Path, read in pieces so that a large one shows progress and can be
// cancelled.
std::string ReadWholeFile(const std::string& Path, const TBookmarkProgress& Progress,
                          std::size_t MaxBytes) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the file type
    // check could refuse it.
    const TFileHandle file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const int handle = file.Get();
    if (handle < 0)
        CannotRead(Path, errno);
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        CannotRead(Path, errno);
    if (!S_ISREG(info.st_mode))
        throw EBookmarkError("Cannot read " + Path + ". It is not a file.");
    const auto size = static_cast<std::size_t>(info.st_size);
    // Checked before the reserve, so an oversized file never causes a large allocation.
    if (size > MaxBytes)
        TooLarge(Path, MaxBytes);
    std::string bytes;
    bytes.reserve(size);
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(handle, chunk, sizeof chunk);
        // A signal interrupted the read before any data arrived; nothing is lost, so it is simply
        // tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            CannotRead(Path, errno);
        if (got == 0)
            return bytes;
        if (bytes.size() + static_cast<std::size_t>(got) > MaxBytes)
            TooLarge(Path, MaxBytes); // it grew while being read
        const std::size_t before = bytes.size();
        bytes.append(chunk, static_cast<std::size_t>(got));
        // True when this piece crossed a 1 MiB boundary, even if short reads miss the exact
        // multiple. With full 64 KiB pieces that is every 16th read; a file under 1 MiB never
        // reports from here.
        if (before / ReadChunk != bytes.size() / ReadChunk) {
            Progress.ThrowIfCancelled();
            Progress.Tell(TBookmarkStage::Reading, bytes.size(), size);
        }
    }
}

// An unopenable or shorter file just yields false. ReadWholeFile then opens the path again and
// raises the error with its cause.
bool StartsWithSqliteMagic(const std::string& Path) {
    const TFileHandle file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    char head[16] = {};
    const ssize_t got = file.Get() < 0 ? -1 : ::read(file.Get(), head, sizeof head);
    return got == static_cast<ssize_t>(sizeof head) &&
           std::string_view(head, sizeof head) == SqliteMagic;
}

// JSON opens with "{" or "[" after blanks (and perhaps a byte-order mark); a bookmark file
// with "<".
bool LooksLikeJson(std::string_view Bytes) {
    if (Bytes.starts_with("\xEF\xBB\xBF"))
        Bytes.remove_prefix(3);
    const std::size_t first = Bytes.find_first_not_of(" \t\r\n");
    // An empty or all-blank file has no first character, so it counts as not JSON and goes to the
    // Netscape reader.
    return first != std::string_view::npos && (Bytes[first] == '{' || Bytes[first] == '[');
}

} // namespace

TBookmarkSource ReadBookmarkSource(const std::string& Path, const TBookmarkProgress& Progress,
                                   const TReadLimits& Limits) {
    TBookmarkSource source;
    if (StartsWithSqliteMagic(Path)) {
        source.Format = TBookmarkFormat::Firefox;
        source.Tree = ReadFirefoxPlaces(Path, Progress, {Limits.MaxFileBytes, Limits.DatabaseTime});
        return source;
    }
    const std::string bytes = ReadWholeFile(Path, Progress, Limits.MaxFileBytes);
    // Catches a cancel made since the last 1 MiB boundary, or at any time for a small file. The
    // Chromium reader gets no Progress, so this is the last check on that path.
    Progress.ThrowIfCancelled();
    if (LooksLikeJson(bytes)) {
        source.Format = TBookmarkFormat::Chromium;
        Progress.Tell(TBookmarkStage::Parsing, 0, 0);
        source.Tree = ReadChromiumBookmarks(bytes);
    } else {
        source.Format = TBookmarkFormat::NetscapeFile;
        source.Tree = ReadNetscapeFile(bytes, Progress, Limits.ParseBudget);
    }
    return source;
}

const char* FormatLabel(TBookmarkFormat Format) {
    switch (Format) {
    case TBookmarkFormat::Firefox:
        return "Firefox";
    case TBookmarkFormat::Chromium:
        return "Chromium";
    case TBookmarkFormat::NetscapeFile:
        break;
    }
    // Outside the switch, so a value that matches no case still gets a label.
    return "HTML file";
}
