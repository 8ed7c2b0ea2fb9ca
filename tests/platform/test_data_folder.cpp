// Where the data files go: beside a portable copy, in the user's private state folder for an
// installed one or one in a folder the user cannot write.
#include "platform/ExeFolder.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using mosswick::test::TempFolder;

namespace {

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* state = std::getenv("XDG_STATE_HOME"))
            oldState_ = state;
        home_ = folder_.createDir("home");
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
    }
    void TearDown() override {
        ::setenv("HOME", oldHome_.c_str(), 1);
        ::setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
    }

    static unsigned Mode(const std::string& Path) {
        struct stat st {};
        return ::stat(Path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    TempFolder folder_;
    std::string home_;
    std::string oldHome_ = std::getenv("HOME");
    std::string oldState_;
};

TEST_F(DataFolderTest, APortableCopyKeepsItsFilesBesideIt) {
    const std::string bin = folder_.createDir("portable/bin");
    EXPECT_EQ(DataFolderFor(bin), bin);
    EXPECT_FALSE(fs::exists(home_ + "/.local"));
}

TEST_F(DataFolderTest, OtherCopiesUseThePrivateStateFolder) {
    const std::string installed = folder_.createDir("usr/bin");
    folder_.createFile("usr/share/applications/" + std::string(AppId) + ".desktop", "x");
    const std::string readOnly = folder_.createDir("readonly");
    ::chmod(readOnly.c_str(), 0555);
    const bool root = ::geteuid() == 0; // root writes everywhere

    const struct {
        const char* what;
        std::string folder;
    } cases[] = {
        {"installed", installed},
        {"missing", folder_.pathOf("gone/bin")},
        {"unknown", ""},
        {"read-only", root ? installed : readOnly},
    };
    for (const auto& c : cases) {
        fs::remove_all(home_ + "/.local");
        const std::string expected = home_ + "/.local/state/mosswick";
        EXPECT_EQ(DataFolderFor(c.folder), expected) << c.what;
        EXPECT_EQ(Mode(expected), 0700u) << c.what;
        EXPECT_EQ(Mode(home_ + "/.local/state"), 0700u) << c.what;
    }

    // XDG_STATE_HOME counts when it is absolute; a folder that exists keeps its mode.
    const std::string state = folder_.createDir("state");
    ::chmod(state.c_str(), 0750);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    EXPECT_EQ(DataFolderFor(installed), state + "/mosswick");
    EXPECT_EQ(Mode(state), 0750u);
    EXPECT_EQ(Mode(state + "/mosswick"), 0700u);
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(UserStateFolder(), home_ + "/.local/state/mosswick");
}

// A folder other than the usual one keeps its files in a private folder of its own, one for all
// of its names and none shared with another folder.
TEST_F(DataFolderTest, AGivenFolderHasItsOwnFolderPerRealPath) {
    const std::string one = folder_.createDir("one");
    const std::string two = folder_.createDir("two");
    fs::create_directory_symlink(one, folder_.pathOf("link"));
    const std::string own = OwnDataFolderOf(one);
    EXPECT_EQ(own.rfind(home_ + "/.local/state/mosswick/folders/", 0), 0u) << own;
    EXPECT_EQ(own.size() - own.rfind('/') - 1, 64u) << own; // SHA-256 in hex
    EXPECT_EQ(Mode(own), 0700u);
    EXPECT_EQ(Mode(home_ + "/.local/state/mosswick/folders"), 0700u);
    EXPECT_EQ(OwnDataFolderOf(folder_.pathOf("link")), own);
    EXPECT_EQ(OwnDataFolderOf(folder_.pathOf("two/../one/")), own);
    EXPECT_NE(OwnDataFolderOf(two), own);
}

} // namespace
