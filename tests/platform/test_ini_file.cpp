/*
 * Pins down how single values are read from and written to INI text, first on strings in memory
 * and then on real files. IniReadValue and IniWriteValue take the whole contents, so their rules
 * stand in tables, and each written result is read back to show that both agree on which section
 * and key count. The TIniFile cases work on paths: a read that finds no regular file gives the
 * default, while a failed write raises EIniFileException. ReadProfileFileAt and ReadSmallFileAt
 * are checked against a folder descriptor that stays open during the test.
 */
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using mosswick::test::readBytes;
using mosswick::test::TempFolder;
using namespace std::string_literals;

namespace {

// The default is empty, so a missing key and an empty value look the same through this helper;
// DefaultOnlyWhenKeyIsMissing tells them apart. BufferSize includes room for a closing NUL, so
// 2048 gives at most 2047 characters.
std::string ReadUrl(std::string_view Contents, std::size_t BufferSize = 2048) {
    return IniReadValue(Contents, "InternetShortcut", "URL", "", BufferSize);
}

// Contents is a std::string because some rows hold NUL bytes; a plain char pointer would end at
// the first one.
struct TReadCase {
    const char* Name;
    std::string Contents;
    std::string Expected;
};

} // namespace

// The first matching key wins, even when it stands in a later section of the same name. Blanks
// around section, key and value are dropped, then one matching pair of quotes: \"\"x\"\" written
// without the backslashes keeps its inner pair, and a lone quote stays, as it cannot be both ends
// of a pair. A header without its closing bracket opens no section, so the key below it is not
// found.
TEST(IniRead, MatchingAndValueRules) {
    // CR, LF and CR LF each end a line, even mixed in one file. A NUL cuts a value short but is no
    // blank: in front of a bracket it keeps the line from being a header, while on unrelated lines
    // it does no harm.
    const TReadCase cases[] = {
        {"minimal", "[InternetShortcut]\r\nURL=http://a/\r\n", "http://a/"},
        {"case of section and key", "[internetSHORTCUT]\nurl=x\n", "x"},
        {"blanks around everything", "  [ InternetShortcut ]  \n \t URL \t=  a b \t\n", "a b"},
        {"double quotes", "[InternetShortcut]\nURL=\"x y\"\n", "x y"},
        {"single quotes", "[InternetShortcut]\nURL= 'x' \n", "x"},
        {"quotes that do not pair", "[InternetShortcut]\nURL=\"x'\n", "\"x'"},
        {"a lone quote", "[InternetShortcut]\nURL=\"\n", "\""},
        {"only one pair stripped", "[InternetShortcut]\nURL=\"\"x\"\"\n", "\"x\""},
        {"equals sign in value", "[InternetShortcut]\nURL=http://a/?b=c\n", "http://a/?b=c"},
        {"empty value", "[InternetShortcut]\nURL=\n", ""},
        {"first key wins", "[InternetShortcut]\nURL=first\nURL=second\n", "first"},
        {"first section wins", "[InternetShortcut]\nURL=first\n[InternetShortcut]\nURL=second",
         "first"},
        {"later section fills in", "[InternetShortcut]\nA=1\n[InternetShortcut]\nURL=second",
         "second"},
        {"other section ignored", "[DEFAULT]\nURL=wrong\n[InternetShortcut]\nURL=right\n", "right"},
        {"before any section", "URL=x\n[InternetShortcut]\n", ""},
        {"header without bracket", "[InternetShortcut\nURL=x\n", ""},
        {"section ends at next header", "[InternetShortcut]\n[Other]\nURL=x\n", ""},
        {"no final line break", "[InternetShortcut]\nURL=x", "x"},
        {"CR only", "[InternetShortcut]\rIDList=\rURL=x\rB=y", "x"},
        {"mixed line ends", "[InternetShortcut]\r\nIDList=\rHotKey=0\nURL=x\r\n", "x"},
        {"byte-order mark", "\xEF\xBB\xBF[InternetShortcut]\r\nURL=x\r\n", "x"},
        {"NUL ends the value", "[InternetShortcut]\nURL=ab\0cd\n"s, "ab"},
        {"NUL bytes elsewhere", "\0\0\n[InternetShortcut]\n\0=\0\nURL=x\n"s, "x"},
        {"NUL before the bracket", "\0[InternetShortcut]\nURL=x\n"s, ""},
        {"line without equals sign", "[InternetShortcut]\nURL\nURL=x\n", "x"},
        {"key with a prefix", "[InternetShortcut]\nURLs=x\nBASEURL=y\n", ""},
        {"binary junk", "\xFF\xFE\x01\x02[\x80]\n=\n==\n[\n]\n\r\r\n\n", ""},
        {"empty file", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadUrl(c.Contents), c.Expected) << c.Name;
}

TEST(IniRead, DefaultOnlyWhenKeyIsMissing) {
    // A key with nothing after the equals sign is present, so its empty value is returned and not
    // the default.
    EXPECT_EQ(IniReadValue("[S]\nK=\n", "S", "K", "dflt", 2048), "");
    EXPECT_EQ(IniReadValue("[S]\nJ=1\n", "S", "K", "dflt", 2048), "dflt");
    // The default is cut like a value: a size of 3 leaves two characters and the closing NUL.
    EXPECT_EQ(IniReadValue("", "S", "K", "dflt", 3), "df");
}

TEST(IniRead, ValueIsCutToTheBuffer) {
    // 9 + 2991 characters make an address of 3000, well over the 2047 that fit.
    const std::string address = "http://a/" + std::string(2991, 'x');
    const std::string file = "[InternetShortcut]\r\nURL=" + address + "\r\n";
    EXPECT_EQ(ReadUrl(file), address.substr(0, 2047));
    EXPECT_EQ(ReadUrl(file, 1), "");
    // A size of 0 must give an empty result as well; taking one off for the NUL without a check
    // would wrap round to a huge length.
    EXPECT_EQ(ReadUrl(file, 0), "");
    // Quotes are stripped from the whole value before the cut.
    EXPECT_EQ(ReadUrl("[InternetShortcut]\nURL=\"abcdef\"\n", 4), "abc");
}

// Three lines of over 1 MiB each: one without an equals sign, one with another key, and the wanted
// one without a final line break. The first two must be passed over whole to reach the third.
TEST(IniRead, MegabyteLines) {
    const std::string big(1 << 20, 'q');
    const std::string file = "[InternetShortcut]\n" + big + "\nJunk=" + big + "\nURL=" + big;
    EXPECT_EQ(ReadUrl(file), big.substr(0, 2047));
}

namespace {

// After is the entire expected file, so any byte changed outside the value shows up.
struct TWriteCase {
    const char* Name;
    std::string Before;
    std::string After;
};

} // namespace

// Only the old value gives way. Its quotes go with it, but the blanks around it stay: an empty
// value followed by two blanks becomes new followed by the same two blanks. In the NUL row, the
// value is replaced up to the line end, including the bytes after the NUL that a reader would not
// return.
TEST(IniWrite, ChangesOnlyTheOneValue) {
    // A missing key goes below the last line with content in the first matching section, ahead of
    // any blank lines, and takes the line break of the line before it. After A=1 with no final
    // break, a break is put in between and none is added at the end. A missing section is appended
    // with the file's own kind of break, or CR LF when the file has none.
    const TWriteCase cases[] = {
        {"in place, blanks and CR LF kept", "[InternetShortcut]\r\nURL = old \r\nIconIndex=1\r\n",
         "[InternetShortcut]\r\nURL = new \r\nIconIndex=1\r\n"},
        {"other sections byte for byte",
         "[DEFAULT]\r\nBASEURL=b\r\n[InternetShortcut]\r\nURL=old\n[X]\rK = v \r\n; note\r\n",
         "[DEFAULT]\r\nBASEURL=b\r\n[InternetShortcut]\r\nURL=new\n[X]\rK = v \r\n; note\r\n"},
        {"quoted old value", "[InternetShortcut]\nURL=\"old\"\n", "[InternetShortcut]\nURL=new\n"},
        {"empty old value", "[InternetShortcut]\nURL=  \n", "[InternetShortcut]\nURL=new  \n"},
        {"first of two keys", "[InternetShortcut]\nURL=a\nURL=b\n",
         "[InternetShortcut]\nURL=new\nURL=b\n"},
        {"key in the second of two sections",
         "[InternetShortcut]\nA=1\n[InternetShortcut]\nURL=old\n",
         "[InternetShortcut]\nA=1\n[InternetShortcut]\nURL=new\n"},
        {"key added after the section's last line",
         "[InternetShortcut]\nIconIndex=1\n\n[Other]\nA=b\n",
         "[InternetShortcut]\nIconIndex=1\nURL=new\n\n[Other]\nA=b\n"},
        {"key added to the first of two sections",
         "[InternetShortcut]\nA=1\n[X]\n[InternetShortcut]\nB=2\n",
         "[InternetShortcut]\nA=1\nURL=new\n[X]\n[InternetShortcut]\nB=2\n"},
        {"key added at the end without a final line break", "[InternetShortcut]\r\nA=1",
         "[InternetShortcut]\r\nA=1\r\nURL=new"},
        {"new line takes the line break of the one before", "[X]\r[InternetShortcut]\nA=1\n\n[Y]",
         "[X]\r[InternetShortcut]\nA=1\nURL=new\n\n[Y]"},
        {"key added to an empty section", "[internetshortcut]\n", "[internetshortcut]\nURL=new\n"},
        {"section added to an empty file", "", "[InternetShortcut]\r\nURL=new\r\n"},
        {"section added in the file's line breaks", "[X]\rA=1",
         "[X]\rA=1\r[InternetShortcut]\rURL=new\r"},
        {"byte-order mark kept", "\xEF\xBB\xBF[InternetShortcut]\r\nURL=old\r\n",
         "\xEF\xBB\xBF[InternetShortcut]\r\nURL=new\r\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF[InternetShortcut]\r\nURL=new\r\n"},
        {"unclosed header is not the section", "[InternetShortcut\nURL=old\n",
         "[InternetShortcut\nURL=old\n[InternetShortcut]\nURL=new\n"},
        {"NUL bytes kept", "\0\n[InternetShortcut]\n\0=\0\nURL=old\0x\n"s,
         "\0\n[InternetShortcut]\n\0=\0\nURL=new\n"s},
    };
    for (const auto& c : cases) {
        const auto after = IniWriteValue(c.Before, "InternetShortcut", "URL", "new");
        // The result is empty when the write is refused, so this must hold before it is
        // dereferenced below.
        ASSERT_TRUE(after.has_value()) << c.Name;
        EXPECT_EQ(*after, c.After) << c.Name;
        // Reading back catches a value put where the reader does not look, such as the second of
        // two equal keys.
        EXPECT_EQ(ReadUrl(*after), "new") << c.Name;
    }
}

// Each refused text would read back as something else. A line break in the value would start a new
// line, here even a section X; a NUL would cut the value to a; U=RL would be read as the key U;
// and the blank in front of URL would be dropped.
TEST(IniWrite, RefusesWhatCannotBeOneLine) {
    const std::string file = "[InternetShortcut]\nURL=old\n";
    for (const auto& bad : {"a\r\n[X]\r\nK=v"s, "a\nb"s, "a\rb"s, "a\0b"s})
        EXPECT_FALSE(IniWriteValue(file, "InternetShortcut", "URL", bad));
    EXPECT_FALSE(IniWriteValue(file, "Internet]Shortcut", "URL", "x"));
    EXPECT_FALSE(IniWriteValue(file, "InternetShortcut", "U=RL", "x"));
    EXPECT_FALSE(IniWriteValue(file, "", "URL", "x"));
    EXPECT_FALSE(IniWriteValue(file, "InternetShortcut", " URL", "x"));
}

TEST(IniFile, ReadsOnlyRegularFiles) {
    TempFolder dir;
    const std::string file = dir.createFile("a.url", "[InternetShortcut]\nURL=http://a/\n");
    const std::string folder = dir.createDir("folder.url");
    std::filesystem::create_symlink(dir.pathOf("missing.url"), dir.pathOf("dangling.url"));
    std::filesystem::create_symlink(file, dir.pathOf("link.url"));

    EXPECT_EQ(TIniFile(file).ReadString("InternetShortcut", "URL", "d"), "http://a/");
    EXPECT_EQ(TIniFile(dir.pathOf("link.url")).ReadString("InternetShortcut", "URL", ""),
              "http://a/");
    // The default d is not empty, which tells a file that could not be used from one whose value
    // is empty.
    EXPECT_EQ(TIniFile(folder).ReadString("InternetShortcut", "URL", "d"), "d");
    EXPECT_EQ(TIniFile(dir.pathOf("dangling.url")).ReadString("InternetShortcut", "URL", "d"), "d");
    EXPECT_EQ(TIniFile(dir.pathOf("none.url")).ReadString("InternetShortcut", "URL", "d"), "d");
    // Opening a pipe for reading normally blocks until a writer comes, so a mistake here hangs the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(dir.pathOf("pipe.url").c_str(), 0600), 0); // must not wait for a writer
    EXPECT_EQ(TIniFile(dir.pathOf("pipe.url")).ReadString("InternetShortcut", "URL", "d"), "d");
    EXPECT_THROW(TIniFile(dir.pathOf("pipe.url")).WriteString("InternetShortcut", "URL", "x"),
                 EIniFileException);
}

// A file is read whole whatever its size against the reader's 64 KiB chunks, by the reader that
// asks for its status and by the one that does not; the one that does not still waits for no
// pipe and takes no folder, and neither takes a file beyond 64 MiB.
TEST(IniFile, SmallFileReadersReadWholeFilesOnly) {
    TempFolder dir;
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // Both readers are wrapped to take just a name, so the same sizes and names run through each.
    // This one passes null for the status it could fill in.
    const auto withStatus = [folder](const std::string& Name) {
        return ReadProfileFileAt(folder, Name, nullptr);
    };
    const auto withoutStatus = [folder](const std::string& Name) {
        return ReadSmallFileAt(folder, Name);
    };
    // The sizes lie just below, at and just above one chunk, with 196615 bytes as three chunks and
    // 7 more. Size 0 must give an empty string, not a missing result.
    for (const std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 3u * 65536u + 7u}) {
        std::string bytes(size, 'x');
        // 997 does not divide the chunk size, so the marks fall differently in each chunk: the
        // second chunk has its first one 266 bytes in. A chunk lost, repeated or swapped therefore
        // changes the comparison.
        for (std::size_t i = 0; i < size; i += 997)
            bytes[i] = static_cast<char>('a' + i % 26);
        const std::string name = "f" + std::to_string(size) + ".url";
        dir.createFile(name, bytes);
        EXPECT_EQ(withStatus(name), bytes) << size;
        EXPECT_EQ(withoutStatus(name), bytes) << size;
    }

    dir.createDir("folder.url");
    ASSERT_EQ(::mkfifo(dir.pathOf("pipe.url").c_str(), 0600), 0);
    const std::string huge = dir.createFile("huge.url", "");
    // One byte over the limit, 67108865 in all. Extending the file with truncate writes no data,
    // so the test stays quick.
    ASSERT_EQ(::truncate(huge.c_str(), (64 << 20) + 1), 0);
    for (const char* name : {"folder.url", "missing.url", "huge.url"}) {
        EXPECT_FALSE(withStatus(name)) << name;
        EXPECT_FALSE(withoutStatus(name)) << name;
    }
    // The pipe stands apart from the loop because the readers differ: the one with a status turns
    // it down, while the other meets the end at once, as nobody is writing, and returns empty
    // content.
    EXPECT_FALSE(withStatus("pipe.url"));
    EXPECT_EQ(withoutStatus("pipe.url"), "");
    ::close(folder);
}

TEST(IniFile, WriteCreatesOrUpdatesTheFile) {
    TempFolder dir;
    // The longest name the file system takes still leaves room for the file made beside it.
    const std::string longest = std::string(251, 'n') + ".url";
    // 251 + 4 characters make 255, the usual Linux limit for one name, so a temporary name made by
    // adding to this one would be too long.
    TIniFile(dir.pathOf(longest)).WriteString("InternetShortcut", "URL", "http://long/");
    EXPECT_EQ(TIniFile(dir.pathOf(longest)).ReadString("InternetShortcut", "URL", ""),
              "http://long/");

    TIniFile fresh(dir.pathOf("new.url"));
    fresh.WriteString("InternetShortcut", "URL", "http://a/");
    // A new file gets its section header too, with CR LF line ends.
    EXPECT_EQ(dir.readFile("new.url"), "[InternetShortcut]\r\nURL=http://a/\r\n");

    // Through a link, the file it names changes and the link stays a link.
    const std::string target = dir.createFile("t.url", "[InternetShortcut]\nURL=old\n");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, dir.pathOf("link.url"));
    TIniFile(dir.pathOf("link.url")).WriteString("InternetShortcut", "URL", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.pathOf("link.url")));
    // The target keeps its LF line end, unlike a new file.
    EXPECT_EQ(dir.readFile("t.url"), "[InternetShortcut]\nURL=new\n");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(IniFile, FailedWriteRaisesAndChangesNothing) {
    TempFolder dir;
    dir.createDir("folder.url");
    std::filesystem::create_symlink(dir.pathOf("missing.url"), dir.pathOf("dangling.url"));
    // Three ways to fail: a folder at the path, a link to nothing, and a parent folder that does
    // not exist.
    for (const std::string_view name : {"folder.url", "dangling.url", "no/such/folder.url"}) {
        TIniFile ini(dir.pathOf(std::string(name)));
        try {
            ini.WriteString("InternetShortcut", "URL", "x");
            // Reached only when no exception came. The try block takes the place of EXPECT_THROW
            // because the message is compared as well.
            ADD_FAILURE() << name;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.pathOf(std::string(name)));
        }
    }
    // Writing through the dangling link must not create the file it names.
    EXPECT_FALSE(std::filesystem::exists(dir.pathOf("missing.url")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.pathOf("folder.url")));
    // Just folder.url and dangling.url remain, so neither a temporary file nor the folder no was
    // made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(IniFile, WriteIntoReadOnlyFolderKeepsTheFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder dir;
    const std::string before = "[InternetShortcut]\nURL=old\n";
    const std::string file = dir.createFile("ro/a.url", before);
    ::chmod(dir.pathOf("ro").c_str(), 0555);
    // The read-only folder alone has to stop the write, whatever the mode of a.url, because the
    // new content is first made as a file beside it.
    EXPECT_THROW(TIniFile(file).WriteString("InternetShortcut", "URL", "new"), EIniFileException);
    ::chmod(dir.pathOf("ro").c_str(), 0755);
    EXPECT_EQ(readBytes(file), before);
}
