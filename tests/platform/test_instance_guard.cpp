// The single-instance guard between real processes. The shared test main gives this program a
// private XDG_RUNTIME_DIR, so the guards here are this test's own session.
#include "platform/InstanceGuard.h"
#include "tests/support/TempFolder.h"

#include <QProcess>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using mosswick::test::readBytes;
using mosswick::test::TempFolder;

namespace {

// Checks that one process at a time holds the guard of a given name, that releasing it or the end
// of its holder frees it, and that an unsuitable lock file or folder is refused. Two helpers
// supply the other processes: one forks a child that tries the guard and reports through its exit
// code, the other a child that keeps the guard until killed and reports through a pipe. The tests
// share kName and XDG_RUNTIME_DIR, so each one has to leave the guard free and the variable as it
// was.
const std::string kName = "tarnholtMosswickSoftware";

// What another process of the session finds when it tries the guard.
TInstanceGuard::TGuardState StateInOtherProcess() {
    // The child leaves through _exit, so it runs no destructors and none of the test program's
    // exit handlers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const TInstanceGuard guard(kName);
        ::_exit(guard.State());
    }
    // An exit code carries eight bits, so the states must fit in 0 to 255. A child ended by a
    // signal counts as gsUnavailable and cannot pass for a holder.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? static_cast<TInstanceGuard::TGuardState>(WEXITSTATUS(status))
                             : TInstanceGuard::gsUnavailable;
}

// Another process that takes the guard and keeps it until it is killed.
class THolder {
public:
    THolder() {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const TInstanceGuard guard(kName);
            const char state = static_cast<char>(guard.State());
            (void)!::write(pipeFds[1], &state, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        char state = -1;
        // Blocks until the child has tried the guard, so the state is settled when the constructor
        // returns. If the child dies first, the read meets the end of the pipe and state_ stays
        // -1; that works only because our own write end is closed by now.
        if (::read(pipeFds[0], &state, 1) == 1)
            state_ = state;
        ::close(pipeFds[0]);
    }
    ~THolder() { Kill(); }

    int State() const { return state_; }
    void Kill() {
        // A failed fork leaves -1 here, and kill(-1) would signal every process we may reach.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Once waited for, the pid may be given to another process; zero keeps the destructor from
        // signalling it.
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int state_ = -1;
};

TEST(InstanceGuard, OneHolderPerSessionUntilItReleases) {
    {
        TInstanceGuard guard(kName);
        ASSERT_EQ(guard.State(), TInstanceGuard::gsCreated);
        EXPECT_EQ(StateInOtherProcess(), TInstanceGuard::gsExisted);
        // The second try shows that a refused attempt does not disturb the holder.
        EXPECT_EQ(StateInOtherProcess(), TInstanceGuard::gsExisted);
        guard.Release();
        // The guard object is still alive here, so it is Release and not the destructor that freed
        // it.
        EXPECT_EQ(StateInOtherProcess(), TInstanceGuard::gsCreated);
    }
    // The end of the holder's life releases it as well.
    { TInstanceGuard guard(kName); }
    EXPECT_EQ(StateInOtherProcess(), TInstanceGuard::gsCreated);
}

TEST(InstanceGuard, HolderThatDiesReleasesIt) {
    THolder holder;
    ASSERT_EQ(holder.State(), TInstanceGuard::gsCreated);
    // The temporary guard ends with this statement and does not get in the way of the later check.
    EXPECT_EQ(TInstanceGuard(kName).State(), TInstanceGuard::gsExisted);
    holder.Kill();
    EXPECT_EQ(TInstanceGuard(kName).State(), TInstanceGuard::gsCreated);
}

TEST(InstanceGuard, ProgramsStartedByTheHolderDoNotKeepIt) {
    TInstanceGuard guard(kName);
    ASSERT_TRUE(guard.Created());
    // A browser we opened may live on long after we end; it must not hold the guard.
    QProcess child;
    // Started while the guard is held, so that it would inherit any descriptor left open across
    // exec; it is still running when the guard is tried again.
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted());
    guard.Release();
    EXPECT_EQ(StateInOtherProcess(), TInstanceGuard::gsCreated);
    child.kill();
    child.waitForFinished();
}

TEST(InstanceGuard, PlantedLinkOrFifoIsRefusedNotFollowed) {
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string lockFile = runtime + "/" + kName;
    TempFolder elsewhere;
    const std::string target = elsewhere.createFile("victim", "keep me");

    // Creating a link or a FIFO fails on a name that exists, so a lock file left by an earlier
    // test has to go first. Removing a missing file is no error.
    fs::remove(lockFile);
    fs::create_symlink(target, lockFile);
    EXPECT_EQ(TInstanceGuard(kName).State(), TInstanceGuard::gsUnavailable);
    EXPECT_EQ(readBytes(target), "keep me");

    fs::remove(lockFile);
    ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
    EXPECT_EQ(TInstanceGuard(kName).State(), TInstanceGuard::gsUnavailable);

    // With the planted entry gone the same name works again, so the refusals came from the entry
    // itself.
    fs::remove(lockFile);
    EXPECT_EQ(TInstanceGuard(kName).State(), TInstanceGuard::gsCreated);
}

TEST(InstanceGuard, RuntimeFolderIsUsedOnlyWhenPrivate) {
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string fallback = "/tmp/mosswick-" + std::to_string(::geteuid());
    TempFolder folder;
    const std::string open = folder.createDir("open");
    fs::permissions(open, fs::perms(0755));
    const std::string priv = folder.createDir("private");
    fs::permissions(priv, fs::perms(0700));
    fs::create_symlink(priv, folder.pathOf("link"));

    const struct {
        std::string value;
        std::string expected;
    } cases[] = {
        {priv, priv},
        {open, fallback},
        {folder.pathOf("link"), fallback},
        {folder.pathOf("missing"), fallback},
        {"relative/dir", fallback},
    };
    for (const auto& c : cases) {
        ::setenv("XDG_RUNTIME_DIR", c.value.c_str(), 1);
        EXPECT_EQ(TInstanceGuard::LockFolder(), c.expected) << c.value;
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    struct stat st {};
    // lstat does not follow links, so a link to a folder would fail the next check.
    ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
