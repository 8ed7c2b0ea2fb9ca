#include "browsers/ScratchFolder.h"

#include "browsers/BookmarkTree.h"
#include "platform/DiskPath.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int NameAttempts = 100;

std::string RandomPart() {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::string part;
    for (int i = 0; i < 8; ++i)
        part += Letters[source() % (sizeof Letters - 1)];
    return part;
}

std::string PrivateFolderPath() {
    return TemporaryFilesFolder() + "/mosswick-" + std::to_string(::geteuid());
}

// The folder at Path opened without following a link, when it is this user's and closed to
// others; -1 otherwise.
TFileHandle OpenOwnFolder(const std::string& Path) {
    TFileHandle folder(::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (folder.Get() < 0 || ::fstat(folder.Get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return TFileHandle();
    return folder;
}

bool SameItem(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

} // namespace

TScratchFolder::TScratchFolder(const std::string& Parent, const std::string& Prefix, mode_t Mode) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string path = Parent + "/" + Prefix + RandomPart();
        if (::mkdir(path.c_str(), Mode) == 0) {
            FPath = std::move(path);
            return;
        }
        if (errno != EEXIST)
            break;
    }
    throw EBookmarkError("Cannot create a folder in " + Parent + ". " + SysErrorMessage(errno));
}

TScratchFolder::~TScratchFolder() {
    if (!FPath.empty())
        RemoveFolderTree(FPath);
}

std::string TemporaryFilesFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

void RemoveFolderTree(const std::string& Path) {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

std::string PrivateTemporaryFolder() {
    const std::string path = PrivateFolderPath();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw EBookmarkError("Cannot create the folder " + path + ". " + SysErrorMessage(errno));
    if (OpenOwnFolder(path).Get() < 0)
        throw EBookmarkError("Cannot use the folder " + path +
                             " for temporary files: it is not a folder of this user's own.");
    return path;
}

TLockedScratchFolder::TLockedScratchFolder(const std::string& Prefix) {
    // A leftover sweep of another run may take a new folder for a killed one in the moment
    // between its making and its locking: then its path no longer leads to what was locked, and
    // another is made.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        TScratchFolder made(PrivateTemporaryFolder(), Prefix);
        TFileHandle lock(
            ::open(made.Path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat locked {
        }, atPath{};
        if (lock.Get() < 0 || ::flock(lock.Get(), LOCK_EX) != 0 ||
            ::fstat(lock.Get(), &locked) != 0)
            throw EBookmarkError("Cannot use the folder " + made.Path() + ". " +
                                 SysErrorMessage(errno));
        if (::lstat(made.Path().c_str(), &atPath) != 0 || !SameItem(locked, atPath))
            continue;
        FPath = made.Path();
        made.Keep();
        FLock = std::move(lock);
        return;
    }
    throw EBookmarkError("Cannot create a folder in " + PrivateFolderPath() + ".");
}

TLockedScratchFolder::~TLockedScratchFolder() {
    // Removed while still locked, so that no sweep takes it for a leftover half-way.
    RemoveFolderTree(FPath);
    FLock = TFileHandle();
    ::rmdir(PrivateFolderPath().c_str()); // fails while another job's folder is there
}

void RemoveLeftoverScratchFolders(const std::string& Prefix) {
    const std::string parent = PrivateFolderPath();
    const TFileHandle own = OpenOwnFolder(parent);
    if (own.Get() < 0)
        return;
    std::vector<std::string> names;
    if (DIR* listing = ::fdopendir(::dup(own.Get()))) {
        while (const dirent* entry = ::readdir(listing))
            if (std::string_view(entry->d_name).starts_with(Prefix))
                names.emplace_back(entry->d_name);
        ::closedir(listing);
    }
    for (const std::string& name : names) {
        const TFileHandle folder(
            ::openat(own.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // A live job holds its folder's lock; a killed one's lock went with its process.
        if (folder.Get() >= 0 && ::flock(folder.Get(), LOCK_EX | LOCK_NB) == 0)
            RemoveFolderTree(parent + "/" + name);
    }
    ::rmdir(parent.c_str());
}
