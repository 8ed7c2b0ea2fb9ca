// Reading the browsers' bookmarks: the Netscape bookmark file as Firefox, Chromium, Safari and
// Google wrote it and in the loose forms real files have, Chromium's JSON, Firefox's
// places.sqlite, and every kind of bad input, which must end in one clear message.
#include "browsers/BookmarkSource.h"
#include "browsers/ChromiumBookmarks.h"
#include "browsers/FirefoxPlaces.h"
#include "browsers/NetscapeFile.h"
#include "browsers/ScratchFolder.h"
#include "tests/browsers/BookmarkOutline.h"
#include "tests/browsers/PlacesDatabase.h"
#include "tests/support/FuzzInputs.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <stop_token>
#include <sys/stat.h>
#include <unistd.h>

using namespace mosswick::test;

namespace {

// The message a read of Bytes (written to a file) ends with; empty when it reads.
std::string ReadError(const std::string& Path, const TReadLimits& Limits = {}) {
    try {
        ReadBookmarkSource(Path, {}, Limits);
        return {};
    } catch (const EBookmarkError& error) {
        return error.what();
    }
}

std::string Repeat(const std::string& Text, int Times) {
    std::string result;
    for (int i = 0; i < Times; ++i)
        result += Text;
    return result;
}

const char* const FileHead =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
    "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n<DL><p>\n";

// A bookmark file with Depth folders, each inside the one before.
std::string NestedFile(int Depth) {
    return FileHead + Repeat("<DT><H3>x</H3>\n<DL><p>\n", Depth) +
           "<DT><A HREF=\"http://x/\">x</A>\n" + Repeat("</DL><p>\n", Depth) + "</DL><p>\n";
}

// Text as UTF-16LE bytes with the byte-order mark.
std::string Utf16Le(std::u16string_view Text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : Text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string ManyLinks(int Count) {
    return FileHead + Repeat("<DT><A HREF=\"http://example.org/\" ADD_DATE=\"1\">x</A>\n", Count) +
           "</DL><p>\n";
}

// places.sql as read: the separator and the tag folders left out, the tags on their link.
const char* const PlacesOutline =
    "+ Bookmarks Menu @1700000000\n"
    "  + Reading @1700000000\n"
    "    - Article & <comments> <https://news.example.org/article?id=7&page=2> "
    "@1700000010 #news,later\n"
    "    - Most Visited <place:sort=8&maxResults=10> @1700000030\n"
    "    - Café „Zur Post“ <https://www.example.org/caf%C3%A9> @1700000040\n"
    "+ Bookmarks Toolbar @1700000100\n"
    "  - Example <https://www.example.com/> @1700000120\n";

// places-firefox-esr.sqlite is Firefox's own: Firefox ESR 153.9.0esr (Debian) imported
// places-firefox-esr.html on the first run of a new profile whose user.js set
// browser.places.importBookmarksHTML to true and browser.bookmarks.file to that file, started as
// `firefox-esr --headless --no-remote --profile DIR`, ended after two minutes. Its log was then
// checkpointed (`PRAGMA wal_checkpoint(TRUNCATE)`), the database copied with `VACUUM INTO`, made
// small with `PRAGMA page_size = 1024; VACUUM` and put back into `PRAGMA journal_mode = WAL`, as
// Firefox keeps it; rows and schema (version 86) are as Firefox wrote them. Read as the file meant
// it: the toolbar and unfiled folders became their roots (dated by the profile's making), the
// separators and descriptions are gone, the query stays for the importer to pass over.
const char* const FirefoxEsrOutline =
    "+ Bookmarks Menu @1797586517\n"
    "  + Reading @1700000000\n"
    "    - Article & <comments> <https://news.example.org/article?id=7&page=2> "
    "@1700000010 #news,later\n"
    "    - Most Visited <place:sort=8&maxResults=10> @1700000030\n"
    "    - Café „Zur Post“ <https://www.example.org/caf%C3%A9> @1700000040\n"
    "    + Ελληνικά / 日本語 @1700000050\n"
    "      - Αθήνα <https://el.example.org/%CE%B1> @1700000051\n"
    "      + Tief: drinnen? @1700000052\n"
    "        - 東京 🗼 <https://jp.example.org/?q=%E6%9D%B1%E4%BA%AC> @1700000053\n"
    "    - zebra (lower case, last) <https://zebra.example.net/> @1700000070\n"
    "  - Menu top link <https://www.example.com/menu-top> @1700000080\n"
    "+ Bookmarks Toolbar @1797586517\n"
    "  - Show title <javascript:(function(){alert(document.title)})()> @1700000110\n"
    "  - Example <https://www.example.com/> @1700000120\n"
    "  + Work @1700000130\n"
    "    - Wiki — start page <https://intranet.example.com/wiki?a=1&b=2> @1700000131\n"
    "+ Other Bookmarks @1797586517\n"
    "  - Other one <https://other.example.net/> @1700000310\n";

// A progress that asks Stop to stop once the read reaches its parsing.
TBookmarkProgress CancelOnParsing(std::stop_source& Stop) {
    TBookmarkProgress progress;
    progress.Stop = Stop.get_token();
    progress.Report = [&Stop](TBookmarkStage Stage, std::size_t, std::size_t) {
        if (Stage == TBookmarkStage::Parsing)
            Stop.request_stop();
    };
    return progress;
}

} // namespace

struct TFixtureCase {
    const char* File;
    TBookmarkFormat Format;
    const char* Outline;
};

class BookmarkFixtures : public ::testing::TestWithParam<TFixtureCase> {};

TEST_P(BookmarkFixtures, ReadAsTheBrowserMeantThem) {
    TempFolder disk;
    std::string path = FixturePath(GetParam().File);
    if (std::string(GetParam().File) == "places.sql") {
        path = disk.pathOf("places.sqlite");
        ASSERT_TRUE(MakePlaces(path));
    }
    const TBookmarkSource source = ReadBookmarkSource(path);
    EXPECT_EQ(source.Format, GetParam().Format);
    EXPECT_EQ(Outline(source.Tree), GetParam().Outline);
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, BookmarkFixtures,
    ::testing::Values(
        TFixtureCase{"firefox.html", TBookmarkFormat::NetscapeFile,
                     "+ Reading @1700000000 {Things to read later}\n"
                     "  - Article & <comments> <https://news.example.org/article?id=7&page=2> "
                     "@1700000010 #news,later {What it says, in short}\n"
                     "  - Most Visited <place:sort=8&maxResults=10> @1700000030\n"
                     "  - Café „Zur Post“ <https://www.example.org/caf%C3%A9> @1700000040\n"
                     "+ Bookmarks Toolbar @1700000100\n"
                     "  - Show title <javascript:(function(){alert(document.title)})()> "
                     "@1700000110\n"
                     "  - Example <https://www.example.com/> @1700000120\n"
                     "+ Other Bookmarks @1700000300\n"},
        TFixtureCase{"chromium.html", TBookmarkFormat::NetscapeFile,
                     "+ Bookmarks bar @1700000000\n"
                     "  - Example <https://www.example.com/> @1700000001\n"
                     "  + Work @1700000002\n"
                     "    - Wiki — start page <https://intranet.example.com/wiki?a=1&b=2> "
                     "@1700000004\n"
                     "    - A data page <data:text/html,<h1>hi</h1>> @1700000005\n"
                     "- Other one <https://other.example.net/> @1700000006\n"},
        TFixtureCase{"safari.html", TBookmarkFormat::NetscapeFile,
                     "+ Favorites @0\n"
                     "  - Example <https://www.example.com/> @0\n"
                     "  - Developer docs <https://developer.example.com/docs/> @0\n"
                     "+ Bookmarks Menu @0\n"
                     "+ Reading List @0\n"
                     "  - A post <https://blog.example.org/post/1> @0\n"},
        TFixtureCase{"google.html", TBookmarkFormat::NetscapeFile,
                     "+ Recipes @1392302451\n"
                     "  - Soup <http://food.example.com/soup> @1392302451 {Grandma's}\n"
                     "  - Bread <http://food.example.com/bread> @1392302999\n"
                     "+ Unlabeled @1392303000\n"
                     "  - Example <http://www.example.org/> @1392303000\n"},
        TFixtureCase{"Bookmarks.json", TBookmarkFormat::Chromium,
                     "+ Bookmarks bar @1700000000\n"
                     "  - Example <https://www.example.com/> @1700000001\n"
                     "  + Work @1700000002\n"
                     "    - Wiki — start page <https://intranet.example.com/wiki?a=1&b=2> "
                     "@1700000004\n"
                     "    - Bookmarklet <javascript:void(document.body.style.background='red')> "
                     "@1700000005\n"
                     "+ Other bookmarks @1700000000\n"
                     "  - Other one <https://other.example.net/> @1700000006\n"},
        TFixtureCase{"places.sql", TBookmarkFormat::Firefox, PlacesOutline},
        TFixtureCase{"places-firefox-esr.sqlite", TBookmarkFormat::Firefox, FirefoxEsrOutline}));

// The loose forms real files have: what a browser makes of them, the reader makes of them too.
TEST(NetscapeFile, LooseMarkup) {
    const struct {
        std::string Bytes;
        const char* Outline;
    } cases[] = {
        {// lower case, no doctype, unclosed <dt> and <p>, attributes in any order and case
         "<dl><p>\n<dt><a add_date=\"5\" HREF='http://a.example/'>A</a>\n<DT><h3>F</h3>\n<dl>\n"
         "<dt><A LAST_MODIFIED=\"9\" Add_Date=\"7\" hReF=\"http://b.example/?x=1&y=2\">B "
         "&eacute; &#x263A;&#9731;</A>\n</dl>\n</dl>\n",
         "- A <http://a.example/> @5\n+ F @0\n  - B é ☺☃ <http://b.example/?x=1&y=2> @7\n"},
        {// dates in seconds, milliseconds, microseconds, and no dates at all
         std::string(FileHead) + "<DT><A HREF=\"http://s/\" ADD_DATE=\"1700000000\">s</A>\n"
                                 "<DT><A HREF=\"http://m/\" ADD_DATE=\"1700000000123\">m</A>\n"
                                 "<DT><A HREF=\"http://u/\" ADD_DATE=\"1700000000123456\">u</A>\n"
                                 "<DT><A HREF=\"http://x/\" ADD_DATE=\"soon\">x</A>\n"
                                 "<DT><A HREF=\"http://n/\" ADD_DATE=\"-5\">n</A>\n</DL><p>\n",
         "- s <http://s/> @1700000000\n- m <http://m/> @1700000000\n- u <http://u/> @1700000000\n"
         "- x <http://x/> @0\n- n <http://n/> @0\n"},
        {// separators left out, a folder's description, a link without an address
         std::string(FileHead) +
             "<HR><DT><H3>F</H3>\n<DD>About F\n<DL><p>\n<HR>\n<DT><A>none</A>\n</DL><p>\n</DL>\n",
         "+ F @0 {About F}\n  - none <> @0\n"},
        {// UTF-16 with its byte-order mark
         Utf16Le(u"<DL><DT><A HREF=\"h\">é☃</A></DL>"), "- é☃ <h> @0\n"},
    };
    for (const auto& sample : cases)
        EXPECT_EQ(Outline(ReadNetscapeFile(sample.Bytes)), sample.Outline) << sample.Bytes;
}

// A file that ends inside markup (a tag, an attribute value, an unquoted address, a comment) was
// cut short and is refused; one that ends in text is whole, however many of its lists stand open.
TEST(NetscapeFile, OnlyAFileThatEndsInsideMarkupIsCutShort) {
    const std::string body =
        std::string(FileHead) + "<DT><H3>F</H3>\n<DL><p>\n<DT><A HREF=\"http://a/?x>y\">A</A>\n";
    const std::string whole = "+ F @0\n  - A <http://a/?x>y> @0\n";
    const std::string withB = whole + "  - B <http://b/> @0\n";
    const struct {
        std::string Tail;
        std::optional<std::string> Outline; // nothing: cut short
    } cases[] = {
        {"</DL><p>\n</DL><p>\n", whole},
        {"</DL><p>\n", whole},
        {"", whole},
        {"\n\n  ", whole},
        {"<DT><A HREF=\"http://b/\">B</A>", withB},
        {"<!-- a whole comment -->\n", whole},
        {"<!-->", whole},
        {"<DT><A HREF=\"http://b/\">1 < 2</A>\n", whole + "  - 1 < 2 <http://b/> @0\n"},
        {"<DT><A HREF=\"http://b/\">B", withB}, // the last link's text, not its address
        {"<DT><A HREF=\"http://b/?q>", std::nullopt},
        {"<DT><A HREF='http://b/", std::nullopt},
        {"<DT><A HREF=http://b/", std::nullopt},
        {"<DT><A HREF=\"http://b/\" ADD_DATE=\"1\"", std::nullopt},
        {"<DT><A HREF=", std::nullopt},
        {"</DL", std::nullopt},
        {"</", std::nullopt},
        {"<", std::nullopt},
        {"<!-- a comment the cut left open", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tail);
        if (c.Outline) {
            EXPECT_EQ(Outline(ReadNetscapeFile(body + c.Tail)), *c.Outline);
            continue;
        }
        try {
            (void)ReadNetscapeFile(body + c.Tail);
            ADD_FAILURE() << "read as whole";
        } catch (const EBookmarkError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "The bookmark file ends early; it may have been cut short.");
        }
    }
}

// A file is read in the charset its <META> line declares (UTF-8 when it declares none or one no
// browser knows); a sequence that charset cannot read becomes U+FFFD where it stands, and the
// rest of the file is read as declared, never as Latin-1.
TEST(NetscapeFile, DecodedByItsDeclaredCharset) {
    const auto file = [](const std::string& Charset, const std::string& Title) {
        std::string head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n";
        if (!Charset.empty())
            head += "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" + Charset +
                    "\">\n";
        return head + "<DL><p>\n<DT><A HREF=\"http://c/\">" + Title + "</A>\n</DL><p>\n";
    };
    const struct {
        const char* Case;
        std::string Bytes;
        const char* Title;
    } cases[] = {
        {"an old export in a Western code page", file("windows-1252", "Caf\xE9 cr\xE8me \x80"),
         "Café crème €"},
        {"Latin-1 read as browsers read it", file("ISO-8859-1", "\x93" "Caf\xE9\x94"), "“Café”"},
        {"Cyrillic", file("windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2"), "Привет"},
        {"Japanese", file("Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea"), "日本語"},
        {"Central European", file("ISO-8859-2", "B\xb3\xb1" "d"), "Błąd"},
        {"no declaration means UTF-8", file("", "Caf\xc3\xa9"), "Café"},
        {"an unknown charset means UTF-8", file("x-klingon", "Caf\xc3\xa9"), "Café"},
        {"Latin-1 bytes in a UTF-8 file are replaced alone",
         file("UTF-8", "caf\xc3\xa9 Caf\xE9 cr\xE8me"), "café Caf\uFFFD cr\uFFFDme"},
        {"a cut character at the end of a name", file("", "caf\xc3\xa9 \xf0\x9f"),
         "café \uFFFD\uFFFD"},
        {"a sequence Shift_JIS cannot read", file("Shift_JIS", "\x82\xa0\x82\xff!"),
         "あ\uFFFD\uFFFD!"},
    };
    for (const auto& sample : cases) {
        const TBookmarkTree tree = ReadNetscapeFile(sample.Bytes);
        ASSERT_EQ(tree.Size(), 2u) << sample.Case;
        EXPECT_EQ(tree[1].Title, sample.Title) << sample.Case;
    }
}

// Files no browser writes, shaped to trip an HTML parser: foreign content nested in tables and
// selects, markup behind a <title> in a select, deep and wide nests. Each reads to a tree or ends
// in one clear message; none ends the program.
TEST(NetscapeFile, HostileFilesEndInATreeOrAMessage) {
    const std::string foreign =
        "<table><svg><select><title><select><table><math><mtext><table><svg><td>";
    const struct {
        const char* Case;
        std::string Bytes;
        const char* Outline; // empty: any clear message will do
    } cases[] = {
        {"foreign content before the links",
         std::string(FileHead) + foreign + "<DT><A HREF=\"http://a/\">A</A>\n</DL><p>\n", ""},
        {"foreign content inside a folder",
         std::string(FileHead) + "<DT><H3>F</H3>\n<DL><p>\n<DT><A HREF=\"http://a/\">A</A>\n" +
             foreign + "</DL><p>\n</DL><p>\n",
         "+ F @0\n  - A <http://a/> @0\n"},
        {"markup behind a title in a select",
         std::string(FileHead) + "<select><title></title><svg><table><math><select><title>" +
             "</select><DT><A HREF=\"http://b/\">B</A>\n</DL><p>\n",
         ""},
        {"the same shapes without a doctype",
         Repeat("<dl><dt><a href=x>x</a><select><svg><title><math><table>", 500), ""},
        {"many unclosed pictures", std::string(FileHead) + Repeat("<svg><math>", 50000), ""},
        {"end tags that close nothing, under a hundred thousand open entries",
         std::string(FileHead) + Repeat("<DT><A HREF=\"http://a/\">A</A>\n", 100000) +
             Repeat("</q>", 200000) + "</DL>",
         ""},
        {"elements nested past the parser's depth",
         std::string(FileHead) + Repeat("<div>", 1000) + "<DT><A HREF=\"http://a/\">A</A></DL>",
         ""},
    };
    for (const auto& sample : cases) {
        try {
            const std::string outline = Outline(ReadNetscapeFile(sample.Bytes));
            if (*sample.Outline) {
                EXPECT_EQ(outline, sample.Outline) << sample.Case;
            }
        } catch (const EBookmarkError& error) {
            EXPECT_FALSE(*sample.Outline) << sample.Case << ": " << error.what();
            EXPECT_STRNE(error.what(), "") << sample.Case;
        }
    }
}

// Every file the fuzzer kept, crashers of the old parser among them, reads to a tree or ends in
// a message.
TEST(NetscapeFile, FuzzInputsEndInATreeOrAMessage) {
    const auto inputs = FuzzInputs("fuzz_bookmark_file");
    EXPECT_FALSE(inputs.empty());
    for (const auto& [name, bytes] : inputs) {
        try {
            ReadNetscapeFile(bytes);
        } catch (const EBookmarkError& error) {
            EXPECT_STRNE(error.what(), "") << name;
        }
    }
}

// What the writer makes, the reader reads back the same: names and addresses with every
// character HTML gives a meaning, tags, descriptions, dates, empty folders.
TEST(NetscapeFile, WrittenFileReadsBackTheSame) {
    TBookmarkTree tree;
    const std::size_t folder = tree.AddFolder(TBookmarkTree::Root, "A & B <\"quoted\"> 'x'");
    tree[folder].Added = 1600000000;
    tree[folder].Description = "About <A>";
    const std::size_t link =
        tree.AddLink(folder, "Tom & Jerry's \"<b>\"", "http://e.example/?a=1&b=\"2\"<x>'");
    tree[link].Added = 1600000001;
    tree[link].Tags = "one,two";
    tree.AddFolder(folder, "Empty");
    tree.AddLink(TBookmarkTree::Root, "Ünïcödé ☃ 𝄞", "https://ü.example/☃");
    const std::string text = NetscapeFileText(tree);
    EXPECT_TRUE(text.starts_with("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"));
    EXPECT_NE(text.find("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"),
              std::string::npos);
    EXPECT_NE(text.find("<DT><A HREF=\"http://e.example/?a=1&amp;b=&quot;2&quot;&lt;x&gt;&#39;\" "
                        "ADD_DATE=\"1600000001\" TAGS=\"one,two\">"),
              std::string::npos);
    EXPECT_EQ(Outline(ReadNetscapeFile(text)), Outline(tree));
}

TEST(BookmarkSource, BadInputEndsInOneClearMessage) {
    TempFolder disk;
    const std::string firefox = ReadFixture("firefox.html");
    const std::string json = ReadFixture("Bookmarks.json");
    const std::string deepJson = Repeat("{\"roots\":", 100000) + "{}" + Repeat("}", 100000);
    std::string deepFolders = "{\"roots\":{\"other\":";
    for (int level = 0; level < 101; ++level)
        deepFolders += "{\"type\":\"folder\",\"name\":\"x\",\"children\":[";
    deepFolders += Repeat("]}", 101) + "}}";
    const struct {
        std::string Bytes;
        const char* Message;
    } cases[] = {
        {"just some words\n", "This is not a bookmark file."},
        {"<html><body><ul><li><a href=\"http://x/\">x</a></ul></body></html>",
         "This is not a bookmark file."},
        {std::string("\x7F"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                     20),
         "This is not a bookmark file."},
        {"", "This is not a bookmark file."},
        {firefox.substr(0, firefox.find("HREF=\"", firefox.size() / 2) + 10),
         "The bookmark file ends early"},
        {NestedFile(20000), "The bookmarks are nested more than 100 folders deep"},
        {json.substr(0, json.size() / 2), "This is not a Chromium bookmark file: "},
        {deepJson, "This Chromium bookmark file nests its folders too deep to be read."},
        {deepFolders, "The bookmarks are nested more than 100 folders deep"},
        {"[1, 2, 3]", "This is not a Chromium bookmark file: it has no \"roots\"."},
        {"{\"roots\": []}", "This is not a Chromium bookmark file: it has no \"roots\"."},
        {"{\"roots\": {\"other\": 5}}", "the root \"other\" is not a folder"},
        {"{\"roots\": {\"other\": {\"children\": {}}}}", "a folder's \"children\" is not a list"},
        {"{\"roots\": {\"other\": {\"children\": [7]}}}",
         "a folder holds something that is neither a folder nor a link"},
        {"{\"roots\": {\"other\": {\"children\": [{\"type\": \"url\", \"name\": 3, \"url\": "
         "\"http://x/\"}]}}}",
         "a bookmark's \"name\" is not a text"},
        {"{\"roots\": {\"other\": {\"children\": [{\"type\": \"url\", \"name\": \"x\"}]}}}",
         "a bookmark's \"url\" is not a text"},
        {"{\"roots\": {\"other\": {\"children\": [{\"type\": \"file\"}]}}}",
         "a bookmark's \"type\" is neither \"url\" nor \"folder\""},
    };
    for (const auto& sample : cases) {
        const std::string path = disk.createFile("input", sample.Bytes);
        EXPECT_NE(ReadError(path).find(sample.Message), std::string::npos)
            << sample.Bytes.substr(0, 200) << "\n -> " << ReadError(path);
    }

    const std::string big = disk.createFile("big.html", ManyLinks(3000));
    EXPECT_EQ(ReadError(big, {.MaxFileBytes = 64 * 1024}),
              "The file " + big + " is larger than 64 KB, too large for a bookmark file.");
    const std::string larger = disk.createFile("larger.html", ManyLinks(6000));
    EXPECT_EQ(ReadError(larger, {.ParseBudget = 1 << 20}),
              "The bookmark file is too large: reading it would take more than 1 MB of memory.");
    EXPECT_EQ(ReadError(disk.pathOf("missing.html")),
              "Cannot read " + disk.pathOf("missing.html") + ". No such file or directory");
    EXPECT_EQ(ReadError(disk.path()), "Cannot read " + disk.path() + ". It is not a file.");
    const std::string locked = disk.createFile("locked.html", firefox);
    ::chmod(locked.c_str(), 0);
    if (::access(locked.c_str(), R_OK) != 0) { // the superuser reads it all the same
        EXPECT_EQ(ReadError(locked), "Cannot read " + locked + ". Permission denied");
    }
}

// A large file can be cancelled while the parser works on it, not only between the steps.
TEST(BookmarkSource, CancelledWhileParsing) {
    std::stop_source stop;
    const TBookmarkProgress progress = CancelOnParsing(stop);
    EXPECT_THROW(ReadNetscapeFile(ManyLinks(5000), progress), EBookmarkCancelled);
}

// Each test has a temporary folder of its own, which every read must leave as it found it.
class FirefoxPlaces : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("TMPDIR", Temporary.c_str(), 1); }
    void TearDown() override {
        EXPECT_TRUE(std::filesystem::is_empty(Temporary)) << LeftInTemporary();
        ::unsetenv("TMPDIR");
    }
    std::string LeftInTemporary() const {
        std::string names;
        for (const auto& item : std::filesystem::recursive_directory_iterator(Temporary))
            names += item.path().string() + "\n";
        return names;
    }
    std::string PrivateFolder() const {
        return Temporary + "/mosswick-" + std::to_string(::geteuid());
    }

    TempFolder Disk;
    std::string Places = Disk.pathOf("places.sqlite");
    std::string Temporary = Disk.createDir("tmp");
};

// Firefox keeps its newest bookmarks in the write-ahead log until it checkpoints, and keeps the
// database locked: the reader sees the log's rows, and neither file is changed or blocked.
TEST_F(FirefoxPlaces, ReadsTheLogOfARunningFirefoxWithoutTouchingIt) {
    ASSERT_TRUE(MakePlaces(Places));
    sqlite3* firefox = nullptr;
    ASSERT_EQ(sqlite3_open(Places.c_str(), &firefox), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(firefox,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "INSERT INTO moz_places (id, url) VALUES (9, 'https://new.example/');"
                           "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, "
                           "dateAdded, guid) VALUES (90, 1, 9, 3, 1, 'Newest', 1700009000000000, "
                           "'bookmark0090');"
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string database = readBytes(Places);
    const std::string log = readBytes(Places + "-wal");
    ASSERT_FALSE(log.empty());

    const std::string outline = Outline(ReadBookmarkSource(Places).Tree);
    EXPECT_NE(outline.find("  - Newest <https://new.example/> @1700009000\n"), std::string::npos)
        << outline;
    EXPECT_EQ(readBytes(Places), database);
    EXPECT_EQ(readBytes(Places + "-wal"), log);
    sqlite3_exec(firefox, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(firefox);
}

TEST_F(FirefoxPlaces, BadDatabasesEndInOneClearMessage) {
    ASSERT_TRUE(MakePlaces(Places));
    const std::string good = readBytes(Places);
    const struct {
        std::string Bytes;
        const char* Message;
    } damaged[] = {
        {good.substr(0, 100) + std::string(good.size() - 100, '\x5A'),
         "This Firefox places database is damaged"},
        {good.substr(0, 4096 + 10), "This Firefox places database is damaged"},
        {std::string("SQLite format 3\0", 16) + std::string(4000, '\x01'),
         "This is not a Firefox places database."},
    };
    for (const auto& sample : damaged) {
        Disk.createFile("places.sqlite", sample.Bytes);
        EXPECT_NE(ReadError(Places).find(sample.Message), std::string::npos) << ReadError(Places);
    }

    std::filesystem::remove(Places);
    ASSERT_TRUE(RunSql(Places, "PRAGMA user_version = 20; CREATE TABLE moz_bookmarks (id INTEGER "
                               "PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER, position "
                               "INTEGER, title TEXT, dateAdded INTEGER, lastModified INTEGER);"
                               "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);"));
    EXPECT_EQ(ReadError(Places), "This places database is of a Firefox version Mosswick cannot "
                                 "read (schema version 20).");
    std::filesystem::remove(Places);
    ASSERT_TRUE(RunSql(Places, "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);"));
    EXPECT_EQ(ReadError(Places), "This is not a Firefox places database: it has no bookmarks.");
}

// Rows may point anywhere: at themselves, at each other in a ring, at parents that are not
// there. Each item is read once at most, and only what hangs below a root counts.
TEST_F(FirefoxPlaces, RowsThatPointInCirclesAreLeftOut) {
    ASSERT_TRUE(MakePlaces(Places));
    ASSERT_TRUE(RunSql(Places, "INSERT INTO moz_bookmarks (id, type, parent, position, title, "
                               "guid) VALUES (50, 2, 51, 0, 'ring a', 'ring00000050'), (51, 2, 50, "
                               "0, 'ring b', 'ring00000051'), (52, 2, 52, 0, 'self', "
                               "'self00000052'), (53, 1, 999, 0, 'orphan', 'orphan000053');"
                               "UPDATE moz_bookmarks SET parent = 10 WHERE id = 2;"));
    // The menu now hangs below its own child too: it is read once, as a root.
    EXPECT_EQ(Outline(ReadBookmarkSource(Places).Tree), PlacesOutline);
}

// A file from anyone may hide code in its schema where Firefox keeps plain tables; it is refused
// before any query touches them, whatever the schema's own list of its items claims. Triggers
// cannot fire on a copy read as data only, so they change nothing.
TEST_F(FirefoxPlaces, HostileSchemasAreRefusedBeforeAnyQueryRuns) {
    const std::string endlessView =
        "DROP TABLE moz_bookmarks; CREATE VIEW moz_bookmarks AS WITH RECURSIVE r(n) AS (SELECT 1 "
        "UNION ALL SELECT n + 1 FROM r) SELECT n AS id, 1 AS type, n AS fk, 2 AS parent, n AS "
        "position, 'x' AS title, 0 AS dateAdded, 0 AS lastModified, 'g' AS guid FROM r WHERE n "
        "< 0;";
    const struct {
        const char* Name;
        std::string Sql;
        std::string Message; // empty: reads as places.sql
    } cases[] = {
        {"moz_bookmarks a view that never yields", endlessView,
         "This is not a Firefox places database: moz_bookmarks in it is not a plain table "
         "(view)."},
        {"the same view listed as a table",
         endlessView + "PRAGMA writable_schema = ON; UPDATE sqlite_master SET type = 'table' "
                       "WHERE name = 'moz_bookmarks';",
         "This Firefox places database is damaged (malformed database schema (moz_bookmarks))."},
        {"moz_places a virtual table",
         "DROP TABLE moz_places; CREATE VIRTUAL TABLE moz_places USING fts5(id, url);",
         "This is not a Firefox places database: moz_places in it is not a plain table "
         "(virtual)."},
        {"moz_places a view",
         "DROP TABLE moz_places; CREATE VIEW moz_places AS SELECT 1 AS id, 'http://x/' AS url;",
         "This is not a Firefox places database: moz_places in it is not a plain table (view)."},
        {"an address computed on every read",
         "DROP TABLE moz_places; CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT "
         "GENERATED ALWAYS AS (printf('%.*c', 100000000, 'x')) VIRTUAL);",
         "This is not a Firefox places database: moz_places.url in it is not a plain column."},
        {"a trigger on the bookmarks",
         "CREATE TRIGGER wipe AFTER UPDATE ON moz_bookmarks BEGIN DELETE FROM moz_places; END;",
         ""},
    };
    for (const auto& sample : cases) {
        std::filesystem::remove(Places);
        ASSERT_TRUE(MakePlaces(Places) && RunSql(Places, sample.Sql)) << sample.Name;
        // Refused by its schema, not stopped by the time limit, which words its message apart.
        EXPECT_EQ(ReadError(Places), sample.Message) << sample.Name;
        if (sample.Message.empty()) {
            EXPECT_EQ(Outline(ReadBookmarkSource(Places).Tree), PlacesOutline) << sample.Name;
        }
    }
}

// The queries stop on Cancel and once their time is up, also in the middle of a query that
// yields no row for a long while (the sorting of many rows).
TEST_F(FirefoxPlaces, QueriesStopOnCancelAndWhenTheirTimeIsUp) {
    ASSERT_TRUE(MakePlaces(Places));
    ASSERT_TRUE(RunSql(Places, "INSERT INTO moz_bookmarks (id, type, fk, parent, position, "
                               "title, guid) WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT "
                               "i + 1 FROM n WHERE i < 30100) SELECT i, 1, 4, 3, -i, 'x', "
                               "'g' || i FROM n;"));
    TReadLimits limits;
    limits.DatabaseTime = std::chrono::milliseconds(0);
    EXPECT_EQ(ReadError(Places, limits),
              "Reading this Firefox places database took longer than 0 milliseconds; it was "
              "stopped.");

    // Cancel comes once the copy is made: only the queries are left to see it.
    std::stop_source stop;
    const TBookmarkProgress progress = CancelOnParsing(stop);
    EXPECT_THROW(ReadBookmarkSource(Places, progress), EBookmarkCancelled);

    // With the time it is given, it reads.
    EXPECT_EQ(ReadBookmarkSource(Places).Tree.LinkCount(), 4u + 30001u);
}

// The size limit holds for the database and its log together, and is looked at before anything
// is copied.
TEST_F(FirefoxPlaces, TooLargeIsRefusedBeforeCopying) {
    {
        // A sparse file larger than the limit, with the head of a database.
        const std::string head("SQLite format 3\0", 16);
        Disk.createFile("places.sqlite", head);
        std::filesystem::resize_file(Places, (std::uintmax_t(256) << 20) + 1);
    }
    EXPECT_EQ(ReadError(Places),
              "The Firefox places database " + Places +
                  " is larger than 256 MB with its log, too large to import.");
    EXPECT_FALSE(std::filesystem::exists(PrivateFolder()));

    std::filesystem::remove(Places);
    ASSERT_TRUE(MakePlaces(Places));
    const std::size_t database = std::filesystem::file_size(Places);
    Disk.createFile("places.sqlite-wal", std::string(2048, '\0'));
    TReadLimits limits;
    limits.MaxFileBytes = database + 1024; // the database alone fits, with its log it does not
    EXPECT_EQ(ReadError(Places, limits), "The Firefox places database " + Places +
                                                " is larger than " +
                                                std::to_string(limits.MaxFileBytes >> 10) +
                                                " KB with its log, too large to "
                                                "import.");
    EXPECT_FALSE(std::filesystem::exists(PrivateFolder()));
}

// A killed import leaves its copy behind; the next one removes it, but not the folder of an
// import still running elsewhere, nor anything that is not its own.
TEST_F(FirefoxPlaces, LeftoversOfAKilledImportAreRemovedByTheNext) {
    ASSERT_TRUE(MakePlaces(Places));
    const std::string own = PrivateFolder();
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    Disk.createFile("tmp/mosswick-" + std::to_string(::geteuid()) + "/places-killed1/places.sqlite",
                    "history");
    Disk.createFile("tmp/mosswick-" + std::to_string(::geteuid()) + "/notes.txt", "kept");
    {
        const TLockedScratchFolder running(PlacesCopyPrefix);
        EXPECT_EQ(Outline(ReadBookmarkSource(Places).Tree), PlacesOutline);
        EXPECT_FALSE(std::filesystem::exists(own + "/places-killed1"));
        EXPECT_TRUE(std::filesystem::exists(running.Path()));
        EXPECT_EQ(readBytes(own + "/notes.txt"), "kept");
    }
    std::filesystem::remove(own + "/notes.txt");
    RemoveLeftoverScratchFolders(PlacesCopyPrefix);
    EXPECT_FALSE(std::filesystem::exists(own));

    // The private folder's name taken by a link or by a folder others may enter: refused,
    // nothing followed or removed.
    const std::string elsewhere = Disk.createDir("elsewhere");
    Disk.createFile("elsewhere/places-killed2/places.sqlite", "not ours to remove");
    std::filesystem::create_directory_symlink(elsewhere, own);
    const std::string refused = "Cannot use the folder " + own +
                                " for temporary files: it is not a folder of this "
                                "user's own.";
    EXPECT_EQ(ReadError(Places), refused);
    RemoveLeftoverScratchFolders(PlacesCopyPrefix);
    EXPECT_TRUE(std::filesystem::exists(elsewhere + "/places-killed2/places.sqlite"));
    std::filesystem::remove(own);
    ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
    ::chmod(own.c_str(), 0777);
    EXPECT_EQ(ReadError(Places), refused);
    std::filesystem::remove(own);
}
