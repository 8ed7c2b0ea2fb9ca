// Where the Favorites folder is: the "Favorites" value of the user's shell folders, taken as
// stored. The shared test main points XDG_CONFIG_HOME and HOME at private folders.
#include "favorites/FavoritesLocation.h"
#include "platform/Registry.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace fs = std::filesystem;
using mosswick::test::readBytes;

namespace {

// The key's header line as it stands in the file, where each doubled backslash is one. It has no
// line end, so a case can add "\n" or "\r\n" itself.
const std::string kKeyLine =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]";

// Gives each test a registry file of its own content at the default path. The tests write that
// file as text, call the lookup, and some then compare the file's bytes.
class FavoritesLocation : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = TRegistryFile::DefaultPath();
        // Removes a folder as well as a file, since some tests put a folder at this path to block
        // the registry.
        fs::remove_all(path_);
        // An output stream creates no folders, so the parent must exist before WriteRegistry runs.
        fs::create_directories(fs::path(path_).parent_path());
    }
    void WriteRegistry(const std::string& Text) {
        // Binary mode keeps the line ends as given, which the byte comparisons rely on. The
        // temporary stream closes at the end of the statement, so the text is on disk before the
        // lookup reads it.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << Text;
    }

    std::string path_;
};

TEST_F(FavoritesLocation, ValueIsTakenAsStored) {
    // Raw literals show the file's own escaping: the trailing separator is two backslashes in the
    // file and one in the expected text. The "favorites" row shows that the value's name is
    // matched without regard to case. Values that are neither a plain nor an expandable string
    // give an empty result, just like a missing value.
    const struct {
        const char* what;
        std::string values;
        std::string expected;
    } cases[] = {
        {"plain", R"("Favorites"="/home/me/Favorites")", "/home/me/Favorites"},
        {"trailing separator kept", R"("Favorites"="/home/me/Favorites\\")",
         "/home/me/Favorites\\"},
        {"case and blanks kept", R"("favorites"=" /Home/Me/My Links ")", " /Home/Me/My Links "},
        {"folder need not exist", R"("Favorites"="/no/such/folder")", "/no/such/folder"},
        {"expandable string not expanded",
         // %HOME%/Fav in UTF-16LE
         "\"Favorites\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,2f,00,46,00,61,00,76,00,00,00",
         "%HOME%/Fav"},
        {"cut at the first NUL", "\"Favorites\"=hex(2):2f,00,61,00,00,00,62,00,00,00", "/a"},
        {"missing", R"("Cookies"="/home/me/Cookies")", ""},
        {"empty string", R"("Favorites"="")", ""},
        {"dword", "\"Favorites\"=dword:00000001", ""},
        {"binary", "\"Favorites\"=hex:2f,61,00", ""},
        {"multi-string", "\"Favorites\"=hex(7):2f,00,61,00,00,00,00,00", ""},
        {"expandable string of no bytes", "\"Favorites\"=hex(2):", ""},
    };
    for (const auto& c : cases) {
        WriteRegistry(kKeyLine + "\n" + c.values + "\n");
        EXPECT_EQ(ReadShellFolder("Favorites"), c.expected) << c.what;
    }
}

TEST_F(FavoritesLocation, MissingKeyIsCreatedEmpty) {
    fs::remove(path_);
    EXPECT_EQ(ReadShellFolder("Favorites"), "");
    // Reading alone creates the key: a new file gets the heading, a blank line and the key, but no
    // value.
    EXPECT_EQ(readBytes(path_), "Windows Registry Editor Version 5.00\n\n" + kKeyLine + "\n");

    const std::string other = "[HKEY_CURRENT_USER\\Software\\Other]\n\"Favorites\"=\"/x\"\n";
    WriteRegistry(other);
    EXPECT_EQ(ReadShellFolder("Favorites"), "");
    // The same value name under another key does not count. The missing key goes after the old
    // text behind a blank line, and no heading is added to a file that lacks one.
    EXPECT_EQ(readBytes(path_), other + "\n" + kKeyLine + "\n");
}

TEST_F(FavoritesLocation, KeyThatCanBeNeitherOpenedNorCreatedFindsNothing) {
    // A folder in the file's place can be neither read nor written as a file, so both opening and
    // creating the key fail.
    fs::create_directory(path_);
    EXPECT_EQ(ReadShellFolder("Favorites"), "");
}

TEST_F(FavoritesLocation, ConfigFolderDefaultsToHomeDotConfig) {
    // Copied before the variable is unset, because the pointer from getenv may not outlive that
    // change.
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string file = std::string(std::getenv("HOME")) + "/.config/mosswick/registry.reg";
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << kKeyLine << "\n\"Favorites\"=\"/from/home\"\n";
    // Kept in a variable so that the environment is restored and the file removed before the
    // result is judged.
    const std::string found = ReadShellFolder("Favorites");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    fs::remove(file);
    EXPECT_EQ(found, "/from/home");
}

TEST_F(FavoritesLocation, FirstStartAsksForTheFolderOnlyWhenNoneIsSet) {
    const std::string other = "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"A\"=\"1\"\r\n";
    // The question is asked when the value is missing or an empty string. A value of another type
    // counts as set: nothing is asked, the result is empty and the file stays as it was. In the
    // "empty value" row the chosen folder is added as a second line below the empty one, with the
    // file's "\r\n" line ends.
    const struct {
        const char* what;
        std::optional<std::string> before; // no file at all when empty
        std::string chosen;
        bool asked;
        std::string found;
        std::string after; // the file's bytes afterwards
    } cases[] = {
        {"no file, folder chosen", std::nullopt, "/home/me/Links", true, "/home/me/Links",
         "Windows Registry Editor Version 5.00\n\n" + kKeyLine +
             "\n\"Favorites\"=\"/home/me/Links\"\n"},
        {"no file, cancelled", std::nullopt, "", true, "",
         "Windows Registry Editor Version 5.00\n\n" + kKeyLine + "\n"},
        {"empty value", other + kKeyLine + "\r\n\"Favorites\"=\"\"\r\n", "/f", true, "/f",
         other + kKeyLine + "\r\n\"Favorites\"=\"\"\r\n\"Favorites\"=\"/f\"\r\n"},
        {"value set", kKeyLine + "\n\"Favorites\"=\"/set\"\n", "/f", false, "/set",
         kKeyLine + "\n\"Favorites\"=\"/set\"\n"},
        {"value of another type", kKeyLine + "\n\"Favorites\"=dword:00000001\n", "/f", false, "",
         kKeyLine + "\n\"Favorites\"=dword:00000001\n"},
    };
    for (const auto& c : cases) {
        // Clears the file of the case before, so that a case without text really starts with no
        // file.
        fs::remove(path_);
        if (c.before)
            WriteRegistry(*c.before);
        bool asked = false;
        // The empty first member means that no folder was given at the start; the second is called
        // to ask for one. It holds references to locals, which outlive the call below.
        const TFavoritesChoice choice{"", [&] {
                                          asked = true;
                                          return c.chosen;
                                      }};
        // Must come before the two checks below, since this call sets the flag and writes the
        // file.
        EXPECT_EQ(FindFavoritesPath(choice), c.found) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(readBytes(path_), c.after) << c.what;
    }

    // A key that cannot be opened ends the start without a question.
    fs::remove(path_);
    fs::create_directory(path_);
    bool asked = false;
    EXPECT_EQ(FindFavoritesPath({"",
                                 [&] {
                                     asked = true;
                                     return std::string("/f");
                                 }}),
              "");
    EXPECT_FALSE(asked);
}

// Unlike a plain lookup, which creates the missing key, a given folder must not even bring the
// registry file into being.
TEST_F(FavoritesLocation, AFolderFromTheCommandLineLeavesTheRegistryAlone) {
    fs::remove(path_);
    bool asked = false;
    const TFavoritesChoice choice{"/given/Favorites", [&] {
                                      asked = true;
                                      return std::string("/chosen");
                                  }};
    EXPECT_EQ(FindFavoritesPath(choice), "/given/Favorites");
    const TFavoritesFolder found = FindFavoritesFolder(choice);
    EXPECT_EQ(found.Path, "/given/Favorites");
    // With no stored folder to compare with, the given one counts as different and gets its own
    // data files.
    EXPECT_TRUE(found.OwnDataFiles);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(fs::exists(path_));
}

// A folder given at start is the usual one when it is the same folder on disk, whatever its
// name; only then does its run keep the usual data files.
TEST_F(FavoritesLocation, AFolderFromTheCommandLineIsTheUsualOneOnlyByItsRealPath) {
    mosswick::test::TempFolder disk;
    const std::string usual = disk.createDir("Favorites");
    const std::string other = disk.createDir("Other");
    // A second name for the same folder, to tell a comparison of real paths from one of texts.
    fs::create_directory_symlink(usual, disk.pathOf("link"));
    const std::string stored = kKeyLine + "\n\"Favorites\"=\"" + usual + "\"\n";
    WriteRegistry(stored);
    // Where the given folder is the usual one, the stored spelling comes back: "link" and
    // "Other/../Favorites" both give the path of "Favorites". A folder that does not exist is
    // returned as given, with its own data files.
    const struct {
        std::string given;
        std::string path;
        bool own;
    } cases[] = {
        {"", usual, false},
        {usual, usual, false},
        {disk.pathOf("link"), usual, false},
        {disk.pathOf("Other/../Favorites"), usual, false},
        {other, other, true},
        {disk.pathOf("missing"), disk.pathOf("missing"), true},
    };
    for (const auto& c : cases) {
        // No way to ask is supplied; the row without a given folder is answered by the stored
        // value.
        const TFavoritesFolder found = FindFavoritesFolder({c.given, {}});
        EXPECT_EQ(found.Path, c.path) << c.given;
        EXPECT_EQ(found.OwnDataFiles, c.own) << c.given;
    }
    // Checked once after all rows: none of the lookups may have changed the registry file.
    EXPECT_EQ(readBytes(path_), stored);
}

} // namespace
