#include "platform/InstanceGuard.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder others can neither read nor plant files in: ours, a real directory, no group or
// other access. Checked on the folder itself, never through a symbolic link.
bool IsPrivateFolder(const std::string& Path) {
    struct stat st {};
    if (Path.empty() || Path.front() != '/' || ::lstat(Path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::string TInstanceGuard::LockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && IsPrivateFolder(runtime))
        return runtime;
    // Without a runtime folder, a per-user one in /tmp. Someone else may have made it first
    // (the name is guessable), so what is there is only used when it passes the same test.
    const std::string fallback = "/tmp/mosswick-" + std::to_string(::geteuid());
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(fallback) ? fallback : std::string();
}

TInstanceGuard::TInstanceGuard(const std::string& Name) {
    const std::string folder = LockFolder();
    if (folder.empty() || Name.empty() || Name.find('/') != std::string::npos)
        return;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    // O_CLOEXEC keeps programs we start (a browser, say) from inheriting the lock and keeping
    // it after we end; O_NOFOLLOW and O_NONBLOCK keep a planted link or FIFO from redirecting
    // or stalling us.
    FFd = ::openat(dir, Name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    ::close(dir);
    if (FFd < 0)
        return;
    struct stat st {};
    if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        Release();
        return;
    }
    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
        FState = gsCreated;
        return;
    }
    const bool held = errno == EWOULDBLOCK;
    Release();
    FState = held ? gsExisted : gsUnavailable;
}

TInstanceGuard::~TInstanceGuard() {
    Release();
}

void TInstanceGuard::Release() {
    // The file stays: removing it would let a starter that already opened it lock a file
    // nobody else can find any more.
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}
