// The registry file: values of every type as regedit writes them, opening with create that
// keeps the rest of the file, and files that are broken or hostile.
#include "platform/Registry.h"
#include "tests/support/TempFolder.h"

#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace fs = std::filesystem;
using mosswick::test::readBytes;
using mosswick::test::TempFolder;
using namespace std::string_literals;

namespace {

// Checks how a registry file is read, extended and otherwise left alone. The tests write raw text
// into one file of a temporary folder, work on it through TRegistryFile, and compare the values
// found and often the bytes on disk. OpenKey only finds a key, CreateKey adds its line when
// missing, and SetString adds a value; the text already there has to come through unchanged.
// String values are returned as UTF-8 with a closing null, hence the "\0" in the expected data.
const std::string kKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The same key as kKey, as the file spells it below HKEY_CURRENT_USER. The two must be changed
// together, or the key written by the tests is not the one they open.
const std::string kKeyLine =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]";

// Text as regedit saves it: UTF-16LE after a byte-order mark.
std::string Utf16(const std::string& Utf8) {
    std::string bytes = "\xff\xfe";
    for (const QChar unit : QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()))) {
        // Low byte first: U+00E4 becomes e4 00. A character beyond the first plane arrives here as
        // two units and takes four bytes.
        bytes += static_cast<char>(unit.unicode() & 0xff);
        bytes += static_cast<char>(unit.unicode() >> 8);
    }
    return bytes;
}

class RegistryFile : public ::testing::Test {
protected:
    std::string Write(const std::string& Text) { return folder_.createFile("registry.reg", Text); }
    // A new object for each call, so nothing kept by an earlier one can answer in place of the
    // file.
    TRegistryFile Registry() const { return TRegistryFile(folder_.pathOf("registry.reg")); }
    std::string Bytes() const { return folder_.readFile("registry.reg"); }
    // A new file renamed over the old one has another inode, so this tells a rewrite from an
    // untouched file even when the bytes are equal.
    ino_t Inode() const {
        struct stat st {};
        ::stat(folder_.pathOf("registry.reg").c_str(), &st);
        return st.st_ino;
    }

    TempFolder folder_;
};

TEST_F(RegistryFile, ReadsEveryValueTypeAsRegeditWritesIt) {
    // The hex(2) value is UTF-16LE carried on over two lines by a backslash: c4,00 is U+00C4, and
    // 3d,d8,00,de is the surrogate pair of U+1F600. They are expected below as the UTF-8 bytes c3
    // 84 and f0 9f 98 80.
    Write("Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
          "\"Favorites\"=\"/not/this/one\"\r\n\r\n" +
          kKeyLine +
          "\r\n"
          "\"Str\"=\"C:\\\\My \\\"Links\\\"\\\\\"\r\n"
          "\"Expand\"=hex(2):25,00,55,00,53,00,45,00,52,00,25,00,2f,00,c4,00,3d,d8,00,de,\\\r\n"
          "  00,00\r\n"
          "\"Number\"=dword:0000002a\r\n"
          "\"Binary\"=hex:01,ff,00\r\n"
          "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\r\n"
          "\"Empty\"=\"\"\r\n"
          "@=\"default\"\r\n"
          "\"Twice\"=\"first\"\r\n"
          "\"Twice\"=\"second\"\r\n"
          "\"Gone\"=\"here\"\r\n"
          "\"Gone\"=-\r\n");
    const auto key = Registry().OpenKey(kKey);
    ASSERT_TRUE(key);

    // The s suffix keeps the nulls inside the literals; a plain literal would end at the first
    // one. The dword 0000002a is expected as four bytes, lowest first: 2a 00 00 00. Binary data
    // gets no closing null.
    const struct {
        std::string name;
        std::uint32_t type;
        std::string data;
    } cases[] = {
        {"Str", rtString, "C:\\My \"Links\"\\\0"s},
        {"str", rtString, "C:\\My \"Links\"\\\0"s}, // names ignore ASCII case
        {"Expand", rtExpandString, "%USER%/\xc3\x84\xf0\x9f\x98\x80\0"s},
        {"Number", rtDword, "\x2a\0\0\0"s},
        {"Binary", rtBinary, "\x01\xff\0"s},
        {"Quad", 0xb, "\x01\0\0\0\0\0\0\0"s},
        {"Empty", rtString, "\0"s},
        {"", rtString, "default\0"s},
        {"Twice", rtString, "second\0"s},
    };
    for (const auto& c : cases) {
        const auto value = key->QueryValue(c.name);
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(value->Type, c.type) << c.name;
        EXPECT_EQ(value->Data, c.data) << c.name;
    }
    // A value set to "-" is deleted, so the later line undoes the earlier one, just as the second
    // "Twice" replaces the first.
    EXPECT_FALSE(key->QueryValue("Gone"));
    EXPECT_FALSE(key->QueryValue("Favorites")); // belongs to another key
    EXPECT_FALSE(Registry().OpenKey("\\Software\\Missing"));
}

TEST_F(RegistryFile, KeyNamesIgnoreCaseAndBlocksOfOneKeyMerge) {
    Write("[hkey_current_user\\software\\microsoft\\windows\\currentversion\\explorer\\"
          "shell folders]\n\"A\"=\"1\"\n[HKEY_CURRENT_USER\\Software\\Other]\n\"B\"=\"2\"\n" +
          kKeyLine + "\n\"B\"=\"3\"\n");
    const auto key = Registry().CreateKey(kKey);
    ASSERT_TRUE(key);
    // "A" stands in the first block and "B" in the last, so both blocks must be read as one key.
    // The "2" between them belongs to another key and must not show up.
    EXPECT_EQ(key->QueryValue("A")->Data, "1\0"s);
    EXPECT_EQ(key->QueryValue("B")->Data, "3\0"s);
}

TEST_F(RegistryFile, CreateKeyAddsOnlyTheMissingKeyLine) {
    // The last line has no line break on purpose: the key line must not be glued to it.
    const std::string old = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "; kept as it is\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                            "\"Odd\"=something regedit never wrote\r\n"
                            "\"Favorites\"=\"/elsewhere\"";
    Write(old);
    const auto key = Registry().CreateKey(kKey);
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->QueryValue("Favorites"));
    // The first "\r\n" ends the open last line and the second leaves an empty one before the key.
    // Both follow the line breaks the file already uses.
    EXPECT_EQ(Bytes(), old + "\r\n\r\n" + kKeyLine + "\r\n");

    // Opening it again finds it and leaves the file alone.
    const ino_t inode = Inode();
    ASSERT_TRUE(Registry().CreateKey(kKey));
    EXPECT_EQ(Bytes(), old + "\r\n\r\n" + kKeyLine + "\r\n");
    EXPECT_EQ(Inode(), inode);
    // One entry in the folder means the registry file alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1)
        << "no temporary file left behind";
}

TEST_F(RegistryFile, CreateKeyMakesTheFileAndItsFolders) {
    const std::string path = folder_.pathOf("config/mosswick/registry.reg");
    ASSERT_TRUE(TRegistryFile(path).CreateKey(kKey));
    // With no older file to follow, the header is written and lines end in a plain "\n".
    EXPECT_EQ(readBytes(path), "Windows Registry Editor Version 5.00\n\n" + kKeyLine + "\n");
    // Exactly 0600: neither the group nor others may read the file.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RegistryFile, CreateKeyWritesThroughALinkedFile) {
    const std::string real = folder_.createFile("dotfiles/registry.reg", "");
    fs::create_symlink(real, folder_.pathOf("registry.reg"));
    ASSERT_TRUE(Registry().CreateKey(kKey));
    // Renaming a new file over the path would have replaced the link and left the real file empty.
    EXPECT_TRUE(fs::is_symlink(folder_.pathOf("registry.reg")));
    EXPECT_NE(readBytes(real).find(kKeyLine), std::string::npos);
}

TEST_F(RegistryFile, KeyThatCanBeNeitherReadNorAdded) {
    // A folder stands where the file should be.
    folder_.createDir("registry.reg");
    EXPECT_FALSE(Registry().CreateKey(kKey));

    // Far larger than any registry of ours: not loaded and not rewritten.
    TempFolder other;
    // 17 << 20 is 17,825,792 bytes, all of them line breaks, so only the size can be the reason
    // for the refusal.
    const std::string huge = other.createFile("registry.reg", std::string(17 << 20, '\n'));
    EXPECT_FALSE(TRegistryFile(huge).CreateKey(kKey));
    EXPECT_EQ(fs::file_size(huge), 17u << 20);

    EXPECT_FALSE(TRegistryFile("").CreateKey(kKey));
}

TEST_F(RegistryFile, BrokenFilesHideTheValueAndKeepTheirBytes) {
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string binary(4096, '\0');
    for (char& c : binary)
        c = static_cast<char>(random());
    const std::string value = "\"Favorites\"=\"/home/me/Favorites\"\n";
    const std::string megabyte(1 << 20, 'x');

    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"binary", binary},
        {"binary around the key", binary + "\n" + kKeyLine + "\n" + binary},
        {"key line without ]", kKeyLine.substr(0, kKeyLine.size() - 1) + "\n" + value},
        {"key line with text after ]", kKeyLine + "x\n" + value},
        {"value without closing quote", kKeyLine + "\n\"Favorites\"=\"/home/me/Favorites\n"},
        {"name without closing quote", kKeyLine + "\n\"Favorites=\"/home/me\"\n"},
        {"text after the value", kKeyLine + "\n\"Favorites\"=\"/a\" \"/b\"\n"},
        {"1 MB line", megabyte + "\n" + kKeyLine + "\n\"Favorites\"=\"" + megabyte + "\n"},
        {"1 MB name", kKeyLine + "\n\"" + megabyte},
        {"bad dword", kKeyLine + "\n\"Favorites\"=dword:1234567890\n"},
        {"bad hex", kKeyLine + "\n\"Favorites\"=hex(2):2f,00,zz,00\n"},
        {"hex type not closed", kKeyLine + "\n\"Favorites\"=hex(2:2f,00\n"},
        {"hex that never ends", kKeyLine + "\n\"Favorites\"=hex(2):2f,00,\\\n  \\\n"},
        {"unknown kind", kKeyLine + "\n\"Favorites\"=str:\"/home/me\"\n"},
    };
    for (const auto& c : cases) {
        Write(c.text);
        // CreateKey succeeds in every case, either finding the key line or adding one. A key line
        // that is broken does not count, and the value below it then belongs to no key of ours.
        const auto key = Registry().CreateKey(kKey);
        ASSERT_TRUE(key) << c.what;
        EXPECT_FALSE(key->QueryValue("Favorites")) << c.what;
        // Only the beginning is compared, because CreateKey may have added a key line after the
        // old text.
        EXPECT_EQ(Bytes().compare(0, c.text.size(), c.text), 0) << c.what;
    }
}

TEST_F(RegistryFile, SetStringAddsTheValueLastInItsKeyAndKeepsEveryOtherByte) {
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    const std::string other = "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"A\"=\"1\"\r\n";
    // The value as it stands in the file: each quote and backslash of the string given to
    // SetString gets a backslash before it.
    const std::string line = "\"Favorites\"=\"/home/\\\"me\\\"\\\\Fav\xc3\xa4\"";
    // An older value of the same name stays where it is; the new line comes after it and wins when
    // read. Where the key ends in a line that goes on, an empty line is put in first, or the new
    // value would be taken for more hex digits.
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"no file", "", "Windows Registry Editor Version 5.00\n\n" + kKeyLine + "\n" + line + "\n"},
        {"key missing", header + other,
         header + other + "\r\n" + kKeyLine + "\r\n" + line + "\r\n"},
        {"after the key's values, before the next key",
         header + kKeyLine + "\r\n\"Favorites\"=\"\"\r\n\r\n" + other,
         header + kKeyLine + "\r\n\"Favorites\"=\"\"\r\n" + line + "\r\n\r\n" + other},
        {"in the key's last block", kKeyLine + "\n" + other + kKeyLine + "\n\"B\"=\"2\"",
         kKeyLine + "\n" + other + kKeyLine + "\n\"B\"=\"2\"\n" + line + "\n"},
        {"after a line that goes on", kKeyLine + "\n\"B\"=hex:01,\\\n",
         kKeyLine + "\n\"B\"=hex:01,\\\n\n" + line + "\n"},
    };
    for (const auto& c : cases) {
        for (const bool wide : {false, true}) {
            // The round before left its file here, and an empty "before" stands for no file at
            // all.
            fs::remove(folder_.pathOf("registry.reg"));
            if (!c.before.empty())
                Write(wide ? Utf16(c.before) : c.before);
            ASSERT_TRUE(Registry().SetString(kKey, "Favorites", "/home/\"me\"\\Fav\xc3\xa4"))
                << c.what;
            // A new file is 8-bit; an existing one keeps its encoding.
            EXPECT_EQ(Bytes(), wide && !c.before.empty() ? Utf16(c.after) : c.after) << c.what;
            const auto key = Registry().OpenKey(kKey);
            ASSERT_TRUE(key) << c.what;
            // Reading the value back shows that the escaping is undone and that the last line of
            // that name counts.
            EXPECT_EQ(key->QueryValue("Favorites")->Data, "/home/\"me\"\\Fav\xc3\xa4\0"s) << c.what;
        }
    }
}

TEST_F(RegistryFile, Utf16FilesAreReadAndBrokenOnesNeverWritten) {
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n" + kKeyLine +
                             "\r\n\"Favorites\"=\"C:\\\\Users\\\\J\xc3\xb6rg\\\\Favoriten\"\r\n";
    Write(Utf16(text));
    auto key = Registry().CreateKey(kKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->QueryValue("Favorites")->Data, "C:\\Users\\J\xc3\xb6rg\\Favoriten\0"s);

    // A lone surrogate or an odd last byte would not survive being written again.
    for (const std::string& broken : {Utf16("[x]\r\n") + "\x00\xd8"s, Utf16("[x]\r\n") + "\x41"}) {
        // The first text ends in the unit D800, half of a surrogate pair, and the second in a
        // single byte, half of a unit.
        Write(broken);
        EXPECT_FALSE(Registry().CreateKey(kKey));
        EXPECT_FALSE(Registry().SetString(kKey, "Favorites", "/a"));
        // The whole file is compared, as neither call may add even a key line.
        EXPECT_EQ(Bytes(), broken);
    }
    // This file is sound and has the key, so a refusal can only come from the value.
    Write(Utf16(kKeyLine + "\r\n"));
    // A value takes one quoted line, which a line break would split, and a null would end the
    // string early.
    for (const std::string& value : {"/a\nb"s, "/a\rb"s, "/a\0b"s})
        EXPECT_FALSE(Registry().SetString(kKey, "Favorites", value));
    EXPECT_EQ(Bytes(), Utf16(kKeyLine + "\r\n"));
}

} // namespace
