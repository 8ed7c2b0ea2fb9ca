// The real program, started as a user would start it: one copy per session, the refused start
// touching nothing, the first start asking for the Favorites folder, a folder given on the
// command line, an installed copy keeping its data files per user. Each test runs a copy
// of the executable in a private folder, so the data files beside it are the test's own; the
// preloaded box driver (BoxDriver.cpp) plays the user.
#include "platform/Registry.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempFolder.h"

#include <QCryptographicHash>
#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using mosswick::test::PumpUntil;
using mosswick::test::readBytes;
using mosswick::test::TempFolder;

namespace {

const std::string kAlreadyRunning =
    "box|Mosswick|0|Already one instance of  'Mosswick'  running...|OK";
const std::string kNoFavorites = "box|Error|3|Could not find 'Favorites' path...|&Abort";
const std::string kChooser = "dialog|Choose your Favorites folder";
const std::string kShellFolders =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]";

// A copy of the program takes its time to show its window.
constexpr std::chrono::seconds kStartLimit(30);

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = folder_.createDir("bin") + "/mosswick";
        fs::copy_file(MOSSWICK_PROGRAM, exe_);
        registry_ = TRegistryFile::DefaultPath();
        fs::remove(registry_);
    }

    // Starts a copy of the program whose driver logs to Log and chooses Chosen in a folder
    // chooser (cancels it when empty).
    std::unique_ptr<QProcess> Start(const std::string& Log, const QStringList& Arguments = {},
                                    const std::string& Chosen = "") {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", MOSSWICK_BOX_DRIVER);
        env.insert("MOSSWICK_DRIVER_LOG", QString::fromStdString(folder_.pathOf(Log)));
        env.insert("MOSSWICK_DRIVER_QUIT", QString::fromStdString(folder_.pathOf("quit")));
        env.insert("MOSSWICK_DRIVER_FOLDER", QString::fromStdString(Chosen));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setWorkingDirectory(QString::fromStdString(folder_.path()));
        process->start(QString::fromStdString(exe_), Arguments);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    void SetFavorites(const std::string& Path) {
        fs::create_directories(fs::path(registry_).parent_path());
        std::ofstream(registry_) << "Windows Registry Editor Version 5.00\n\n"
                                    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                                    "CurrentVersion\\Explorer\\Shell Folders]\n"
                                 << "\"Favorites\"=\"" << Path << "\"\n";
    }

    std::string Log(const std::string& Name) const { return folder_.readFile(Name); }

    // Ends a running copy the way the user does: by closing its window.
    void CloseAndExpectExitZero(QProcess& Process) {
        folder_.createFile("quit");
        ASSERT_TRUE(Process.waitForFinished(30000));
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Process.exitCode(), 0);
        fs::remove(folder_.pathOf("quit"));
    }

    TempFolder folder_;
    std::string exe_;
    std::string registry_;
};

TEST_F(StartUp, SecondCopyIsRefusedWithoutTouchingAnyFile) {
    SetFavorites(folder_.createDir("Favorites"));
    // Data files as a copy leaves them (an empty tree, no results), so that the first copy
    // starts from them without a word.
    const std::string snapshotBytes("\x01\x00", 2);
    const std::string statusBytes("\x01\x02\x00\x00", 4);
    const std::string snapshot = folder_.createFile("bin/mosswick_sv.txt", snapshotBytes);
    const std::string status = folder_.createFile("bin/mosswick_st.txt", statusBytes);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(snapshot, old);
    fs::last_write_time(status, old);

    auto first = Start("first.log");
    ASSERT_TRUE(
        PumpUntil([&] { return Log("first.log").find("window|Bookmarks") == 0; }, kStartLimit))
        << Log("first.log");

    // A start that read the Favorites location would make this file again.
    fs::remove(registry_);
    auto second = Start("second.log");
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(Log("second.log"), kAlreadyRunning + "\n");
    EXPECT_FALSE(fs::exists(registry_));
    EXPECT_EQ(readBytes(snapshot), snapshotBytes);
    EXPECT_EQ(readBytes(status), statusBytes);
    EXPECT_EQ(fs::last_write_time(snapshot), old);
    EXPECT_EQ(fs::last_write_time(status), old);

    CloseAndExpectExitZero(*first);

    // Once the first copy has ended, the next one starts normally.
    SetFavorites(folder_.pathOf("Favorites"));
    auto third = Start("third.log");
    ASSERT_TRUE(
        PumpUntil([&] { return Log("third.log").find("window|Bookmarks") == 0; }, kStartLimit))
        << Log("third.log");
    CloseAndExpectExitZero(*third);
    EXPECT_EQ(Log("third.log").find("box|"), std::string::npos) << Log("third.log");
}

TEST_F(StartUp, CancelledFolderChooserEndsWithAbortAndWritesNoDataFile) {
    auto program = Start("program.log");
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    // The window is up behind the chooser; the message comes after it.
    const std::string log = Log("program.log");
    EXPECT_LT(log.find(kChooser + "\n"), log.find(kNoFavorites + "\n")) << log;
    EXPECT_NE(log.find(kNoFavorites + "\n"), std::string::npos) << log;

    EXPECT_FALSE(fs::exists(folder_.pathOf("bin/mosswick_sv.txt")));
    EXPECT_FALSE(fs::exists(folder_.pathOf("bin/mosswick_st.txt")));
    // Looking for the location leaves the (empty) key behind.
    EXPECT_EQ(readBytes(registry_),
              "Windows Registry Editor Version 5.00\n\n" + kShellFolders + "\n");
}

TEST_F(StartUp, FirstStartStoresTheChosenFolderAndGoesOn) {
    const std::string favorites = folder_.createDir("My Links");
    folder_.createFile("My Links/a.url", "[InternetShortcut]\r\nURL=http://example.org/\r\n");
    auto program = Start("program.log", {}, favorites);
    // The window can be up while the chooser is still being opened; once the choice is stored,
    // the start runs to its end before the close is seen.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return Log("program.log").find("window|") != std::string::npos &&
                   readBytes(registry_).find(favorites) != std::string::npos;
        },
        kStartLimit))
        << Log("program.log");
    CloseAndExpectExitZero(*program);
    EXPECT_NE(Log("program.log").find(kChooser + "\n"), std::string::npos) << Log("program.log");
    EXPECT_EQ(readBytes(registry_), "Windows Registry Editor Version 5.00\n\n" + kShellFolders +
                                        "\n\"Favorites\"=\"" + favorites + "\"\n");
    EXPECT_NE(readBytes(folder_.pathOf("bin/mosswick_sv.txt")).find(favorites), std::string::npos);

    // The next start finds it without asking.
    auto again = Start("again.log");
    ASSERT_TRUE(PumpUntil([&] { return Log("again.log").find("window|") != std::string::npos; },
                          kStartLimit));
    CloseAndExpectExitZero(*again);
    EXPECT_EQ(Log("again.log").find("dialog|"), std::string::npos) << Log("again.log");
}

TEST_F(StartUp, AFolderOnTheCommandLineServesOneRunAndTouchesNoRegistry) {
    folder_.createFile("Given/a.url");
    auto program = Start("program.log", {"Given/"});
    ASSERT_TRUE(PumpUntil([&] { return Log("program.log").find("window|") != std::string::npos; },
                          kStartLimit))
        << Log("program.log");
    CloseAndExpectExitZero(*program);
    EXPECT_EQ(Log("program.log").find("window|Bookmarks"), 0u) << Log("program.log");
    EXPECT_FALSE(fs::exists(registry_));
    // Not the usual folder (there is none): its data files are its own, named by its real path.
    EXPECT_FALSE(fs::exists(folder_.pathOf("bin/mosswick_sv.txt")));
    const std::string real = fs::canonical(folder_.pathOf("Given")).string();
    const std::string own =
        std::string(std::getenv("XDG_STATE_HOME")) + "/mosswick/folders/" +
        QCryptographicHash::hash(QByteArray::fromStdString(real), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    // Made absolute against the working folder, without the trailing slash.
    const std::string snapshot = readBytes(own + "/mosswick_sv.txt");
    EXPECT_NE(snapshot.find(folder_.pathOf("Given")), std::string::npos);
    EXPECT_EQ(snapshot.find(folder_.pathOf("Given/")), std::string::npos);
}

TEST_F(StartUp, AnInstalledCopyKeepsItsDataFilesInTheUsersStateFolder) {
    fs::create_directories(folder_.pathOf("usr/bin"));
    folder_.createFile("usr/share/applications/org.example.Mosswick.desktop", "[Desktop Entry]\n");
    fs::rename(exe_, folder_.pathOf("usr/bin/mosswick"));
    exe_ = folder_.pathOf("usr/bin/mosswick");
    SetFavorites(folder_.createDir("Favorites"));
    const std::string state = std::string(std::getenv("XDG_STATE_HOME")) + "/mosswick";
    fs::remove_all(state);

    auto program = Start("program.log");
    ASSERT_TRUE(PumpUntil([&] { return Log("program.log").find("window|") != std::string::npos; },
                          kStartLimit))
        << Log("program.log");
    CloseAndExpectExitZero(*program);
    EXPECT_TRUE(fs::exists(state + "/mosswick_sv.txt"));
    EXPECT_TRUE(fs::exists(state + "/mosswick_st.txt"));
    EXPECT_FALSE(fs::exists(folder_.pathOf("usr/bin/mosswick_sv.txt")));
    EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_all);
}

} // namespace

// A Firefox import that was killed left its copy of the places database (history and all) in the
// temporary folder; the next start removes it, and only it.
TEST_F(StartUp, RemovesTheCopyAKilledImportLeftBehind) {
    SetFavorites(folder_.createDir("Favorites"));
    const std::string temporary = folder_.createDir("tmp");
    const std::string own = temporary + "/mosswick-" + std::to_string(::geteuid());
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    folder_.createFile(
        "tmp/mosswick-" + std::to_string(::geteuid()) + "/places-killed1/places.sqlite", "history");
    folder_.createFile("tmp/other.txt", "kept");
    ::setenv("TMPDIR", temporary.c_str(), 1);
    auto program = Start("program.log");
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(PumpUntil([&] { return Log("program.log").find("window|") != std::string::npos; },
                          kStartLimit))
        << Log("program.log");
    CloseAndExpectExitZero(*program);
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(readBytes(temporary + "/other.txt"), "kept");
}
