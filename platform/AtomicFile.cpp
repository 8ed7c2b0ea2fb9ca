#include "platform/AtomicFile.h"

#include "platform/DiskPath.h"
#include "platform/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& Path) {
    const auto slash = Path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : Path.substr(0, slash);
}

// Follows a link at Path to the file it names, so that replacing the file keeps the link.
// A dangling link is followed too: its target is where the new file is made.
bool ResolveLinks(const std::string& Path, std::string& Target, int& Error) {
    Target = Path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(Target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(Target.c_str(), link.data(), link.size());
        if (n < 0) {
            Error = errno;
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        Target = (link.starts_with('/') ? link : FolderOf(Target) + "/" + link);
    }
    Error = ELOOP;
    return false;
}

// The new file's name begins with a dot, the target's name (within the limit on a name's
// length) and a dot; a number and ".tmp" follow. The name shows whose it is, and only names of
// exactly this shape are taken for our own leftovers.
constexpr std::string_view TempSuffix = ".tmp";
constexpr std::size_t MaxTempDigits = 9;

std::string TempNamePrefix(const std::string& Target) {
    const auto slash = Target.rfind('/');
    const std::string base =
        (slash == std::string::npos ? Target : Target.substr(slash + 1)).substr(0, 100);
    return "." + base + ".";
}

bool IsTempNameOf(std::string_view Name, std::string_view Prefix) {
    if (!Name.starts_with(Prefix) || !Name.ends_with(TempSuffix))
        return false;
    const std::string_view number =
        Name.substr(Prefix.size(), Name.size() - Prefix.size() - TempSuffix.size());
    return !number.empty() && number.size() <= MaxTempDigits &&
           number.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

TAtomicFileStream::TAtomicFileStream(const std::string& FileName) : FFileName(FileName) {
    int error = 0;
    if (FileName.empty())
        Fail(ENOENT);
    if (!ResolveLinks(FileName, FTarget, error))
        Fail(error);

    // Keep the old file's permissions; a new file gets the usual ones less the umask.
    struct stat old {};
    const bool existed = ::stat(FTarget.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode))
        Fail(EISDIR);

    const std::string prefix = FolderOf(FTarget) + "/" + TempNamePrefix(FTarget);
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        FTempName = prefix + std::to_string(random() % 1000000000) + std::string(TempSuffix);
        FHandle = ::open(FTempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FHandle >= 0 || errno != EEXIST)
            break;
    }
    if (FHandle < 0) {
        error = errno;
        FTempName.clear();
        Fail(error);
    }
    if (existed && ::fchmod(FHandle, old.st_mode & 07777) != 0)
        Fail(errno);
}

TAtomicFileStream::~TAtomicFileStream() {
    Discard();
}

std::size_t TAtomicFileStream::Read(void*, std::size_t) {
    throw EReadError("Stream read error");
}

void TAtomicFileStream::Write(const void* Buffer, std::size_t Count) {
    if (FHandle < 0)
        Fail(EBADF);
    const char* p = static_cast<const char*>(Buffer);
    while (Count > 0) {
        const ssize_t n = ::write(FHandle, p, Count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        p += n;
        Count -= static_cast<std::size_t>(n);
    }
}

void TAtomicFileStream::Commit() {
    if (FHandle < 0)
        Fail(EBADF);
    if (::fsync(FHandle) != 0)
        Fail(errno);
    const int handle = FHandle;
    FHandle = -1;
    if (::close(handle) != 0)
        Fail(errno);
    if (::rename(FTempName.c_str(), FTarget.c_str()) != 0)
        Fail(errno);
    FTempName.clear();
    // The rename itself reaches the disk with the folder's entry; a failure here leaves a
    // complete file in place, old or new, so it is not reported.
    const int folder = ::open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void TAtomicFileStream::Fail(int ErrorCode) {
    Discard();
    throw EFCreateError("Cannot create file \"" + FFileName + "\". " + SysErrorMessage(ErrorCode));
}

void TAtomicFileStream::Discard() noexcept {
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    if (!FTempName.empty()) {
        ::unlink(FTempName.c_str());
        FTempName.clear();
    }
}

void WriteFileAtomically(const std::string& FileName, std::string_view Bytes) {
    TAtomicFileStream file(FileName);
    file.Write(Bytes.data(), Bytes.size());
    file.Commit();
}

void RemoveStaleTempFiles(const std::string& FileName) {
    std::string target;
    int error = 0;
    if (FileName.empty() || !ResolveLinks(FileName, target, error))
        return;
    const std::string folder = FolderOf(target);
    const std::string prefix = TempNamePrefix(target);
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        // Never a folder, whatever its name: unlinkat without AT_REMOVEDIR refuses it.
        if (IsTempNameOf(entry->d_name, prefix))
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

void KeepAsBad(const std::string& FileName) {
    const std::string bad = FileName + ".bad";
    struct stat info {};
    if (::lstat(FileName.c_str(), &info) != 0)
        return; // nothing there any more to keep
    // The entry itself moves, a link as a link: the file a link names is not touched.
    if (::rename(FileName.c_str(), bad.c_str()) != 0)
        throw EFCreateError("Cannot create file \"" + bad + "\". " + SysErrorMessage(errno));
}
