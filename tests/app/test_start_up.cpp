// The real program, started as a user would start it: one copy per session, the refused start
// touching nothing, the missing Favorites location ending the program. Each test runs a copy
// of the executable in a private folder, so the data files beside it are the test's own; the
// preloaded box driver (BoxDriver.cpp) plays the user.
#include "platform/Registry.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempFolder.h"

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using mosswick::test::PumpUntil;
using mosswick::test::readBytes;
using mosswick::test::TempFolder;

namespace {

const std::string kAlreadyRunning =
    "box|Mosswick|0|Already one instance of  'Mosswick'  running...|OK";
const std::string kNoFavorites = "box|Error|3|Could not find 'Favorites' path...|&Abort";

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

    // Starts a copy of the program whose driver logs to Log.
    std::unique_ptr<QProcess> Start(const std::string& Log) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", MOSSWICK_BOX_DRIVER);
        env.insert("MOSSWICK_DRIVER_LOG", QString::fromStdString(folder_.pathOf(Log)));
        env.insert("MOSSWICK_DRIVER_QUIT", QString::fromStdString(folder_.pathOf("quit")));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QString::fromStdString(exe_), {});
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

TEST_F(StartUp, MissingFavoritesLocationEndsWithAbortAndWritesNoDataFile) {
    auto program = Start("program.log");
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_NE(Log("program.log").find(kNoFavorites + "\n"), std::string::npos)
        << Log("program.log");

    EXPECT_FALSE(fs::exists(folder_.pathOf("bin/mosswick_sv.txt")));
    EXPECT_FALSE(fs::exists(folder_.pathOf("bin/mosswick_st.txt")));
    // Looking for the location leaves the (empty) key behind.
    EXPECT_NE(readBytes(registry_).find("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                                        "CurrentVersion\\Explorer\\Shell Folders]"),
              std::string::npos);
}

} // namespace
