/*
 * Checks that replacing a file happens as a whole or not at all, so that its path shows the old
 * bytes until the new ones are complete. The cases compare the bytes under the target name and,
 * where a temporary file could be left over, the number of entries in the folder. Failures are
 * provoked with a folder in the way, a file size limit and missing permissions, and their messages
 * are caught through ErrorOf. The last cases cover what remains after a writer dies and how an
 * unreadable file is put aside.
 */
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "tests/support/Failures.h"
#include "tests/support/TempFolder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using mosswick::test::ErrorOf;
using mosswick::test::TempFolder;
using mosswick::test::TFileSizeLimit;

namespace {

// Hidden names count too and subfolders are not entered, so a dot-named temporary file beside the
// target raises the number by one. The empty braces become the end iterator.
std::size_t EntriesIn(const std::string& Folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Folder), {}));
}

} // namespace

TEST(AtomicFile, ReplacesTheWholeFileAndKeepsItsMode) {
    TempFolder dir;
    const std::string file = dir.createFile("data.txt", "old content that is longer");
    ::chmod(file.c_str(), 0604);
    // The new text is shorter than the old, so writing over the old bytes in place would leave a
    // tail behind.
    WriteFileAtomically(file, "new");
    EXPECT_EQ(dir.readFile("data.txt"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0604u);

    // Empty content must still create the file; the two entries are data.txt and fresh.txt.
    WriteFileAtomically(dir.pathOf("fresh.txt"), "");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.pathOf("fresh.txt")));
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

TEST(AtomicFile, NothingChangesUntilCommit) {
    TempFolder dir;
    const std::string file = dir.createFile("data.txt", "old");
    {
        TAtomicFileStream stream(file);
        stream.Write("new", 3);
        EXPECT_EQ(dir.readFile("data.txt"), "old");
    }
    // The stream was destroyed without a commit, so the old bytes stay and its temporary file must
    // be gone.
    EXPECT_EQ(dir.readFile("data.txt"), "old");
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFile, FolderAtThePathIsAnError) {
    TempFolder dir;
    const std::string folder = dir.createDir("data.txt");
    dir.createFile("data.txt/inside", "x");
    EXPECT_EQ(ErrorOf<EFCreateError>([&] { WriteFileAtomically(folder, "new"); }),
              "Cannot create file \"" + folder + "\". Is a directory");
    EXPECT_EQ(dir.readFile("data.txt/inside"), "x");
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFile, FullDiskKeepsTheOldFile) {
    TempFolder dir;
    const std::string old(10000, 'o');
    const std::string file = dir.createFile("data.txt", old);
    {
        // 4096 lies below the 20000 new bytes, so the write fails part of the way through, after a
        // temporary file may already exist.
        TFileSizeLimit limit(4096);
        EXPECT_EQ(
            ErrorOf<EFCreateError>([&] { WriteFileAtomically(file, std::string(20000, 'n')); }),
            "Cannot create file \"" + file + "\". File too large");
    }
    EXPECT_EQ(dir.readFile("data.txt"), old);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFile, MissingOrReadOnlyFolder) {
    TempFolder dir;
    const std::string missing = dir.pathOf("none/data.txt");
    EXPECT_EQ(ErrorOf<EFCreateError>([&] { WriteFileAtomically(missing, "x"); }),
              "Cannot create file \"" + missing + "\". No such file or directory");
    // The skip comes after the missing folder check, which holds for root as well.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string file = dir.createFile("ro/data.txt", "old");
    ::chmod(dir.pathOf("ro").c_str(), 0555);
    // The file itself may be writable; it is the folder that refuses the new entry a replacement
    // needs. The folder gets its write permission back afterwards, since nothing can be removed
    // from it without.
    EXPECT_EQ(ErrorOf<EFCreateError>([&] { WriteFileAtomically(file, "new"); }),
              "Cannot create file \"" + file + "\". Permission denied");
    ::chmod(dir.pathOf("ro").c_str(), 0755);
    EXPECT_EQ(dir.readFile("ro/data.txt"), "old");
}

TEST(AtomicFile, TheNextStartRemovesWhatAWriterEndedHalfWayLeft) {
    TempFolder dir;
    const std::string target = dir.createFile("store/data.txt", "old");
    // The link lies outside store, so both the writer and the cleanup must follow it to find the
    // folder of the temporary file.
    const std::string link = dir.pathOf("data.txt");
    std::filesystem::create_symlink(target, link);
    dir.createFile("store/.data.txt.notanumber.tmp", "not ours");
    dir.createFile("store/.data.txt.1234567890.tmp", "not ours: too long a number");
    // A writer ended half-way, as by a kill: its new file stays, hidden beside the target.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit runs no destructors, so the stream cannot tidy up after itself.
        TAtomicFileStream stream(link);
        stream.Write("half", 4);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Four entries: data.txt, the two lookalikes and the child's half-written file.
    ASSERT_EQ(EntriesIn(dir.pathOf("store")), 4u);

    RemoveStaleTempFiles(link);

    EXPECT_EQ(EntriesIn(dir.pathOf("store")), 3u);
    EXPECT_EQ(dir.readFile("store/data.txt"), "old");
    EXPECT_EQ(dir.readFile("store/.data.txt.notanumber.tmp"), "not ours");
}

TEST(AtomicFile, KeepAsBadMovesTheEntryItselfAside) {
    TempFolder dir;
    namespace fs = std::filesystem;
    const std::string file = dir.createFile("data.txt", "unreadable");
    dir.createFile("data.txt.bad", "an older one");
    KeepAsBad(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(dir.readFile("data.txt.bad"), "unreadable");

    // A link stays a link, and the file it names is not touched.
    const std::string other = dir.createFile("other.txt", "someone's file");
    fs::create_symlink(other, file);
    KeepAsBad(file);
    // symlink_status looks at the link itself; a plain exists would follow it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    EXPECT_TRUE(fs::is_symlink(file + ".bad"));
    EXPECT_EQ(dir.readFile("other.txt"), "someone's file");

    KeepAsBad(dir.pathOf("nothing.txt")); // nothing there: nothing to do

    // When it cannot be kept, it stays where it is.
    dir.createFile("data.txt", "unreadable");
    fs::remove(file + ".bad");
    dir.createFile("data.txt.bad/inside", "a folder in the way");
    // Only the start of the message is compared, leaving the system's reason open.
    EXPECT_EQ(ErrorOf<EFCreateError>([&] {
                  KeepAsBad(file);
              }).rfind("Cannot create file \"" + file + ".bad\". ", 0),
              0u);
    EXPECT_EQ(dir.readFile("data.txt"), "unreadable");
}
