// Bookmarks into the Favorites folder and back out: the new folder with a shortcut per link,
// names made safe, what is passed over and why, cancelling and failing without a trace, the
// export of the tree or of one folder, of all links or the working ones, and the round trips.
#include "browsers/BookmarkSource.h"
#include "browsers/FavoritesExport.h"
#include "browsers/FavoritesImport.h"
#include "browsers/NetscapeFile.h"
#include "browsers/Utf8Text.h"
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "tests/browsers/BookmarkOutline.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <vector>

using namespace mosswick::test;
namespace fs = std::filesystem;

namespace {

// What a folder holds on disk, every entry by its path below the folder: a folder as "path/"
// with its time, a file with its bytes and time. Hidden entries included.
std::map<std::string, std::string> DiskTree(const std::string& Folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(Folder)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        const std::string relative = fs::relative(entry.path(), Folder).string();
        const std::string time = " @" + std::to_string(info.st_mtime);
        if (entry.is_directory())
            entries[relative + "/"] = time;
        else
            entries[relative] = readBytes(entry.path()) + time;
    }
    return entries;
}

// Each link and folder as one line with its path of titles: the same set of lines is the same
// tree, whatever order the folders list their content in (a folder on disk keeps none).
std::vector<std::string> PathLines(const TBookmarkTree& Tree) {
    std::vector<std::string> lines;
    std::vector<std::string> paths(Tree.Size());
    for (std::size_t index = 1; index < Tree.Size(); ++index) {
        const TBookmark& node = Tree[index];
        paths[index] = paths[node.Parent] + "/" + node.Title;
        lines.push_back(paths[index] +
                        (node.Kind == TBookmarkKind::Folder ? "/" : " <" + node.Address + ">") +
                        " @" + std::to_string(node.Added));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

void SetTime(const std::string& Path, std::time_t Time) {
    const timespec times[2] = {{Time, 0}, {Time, 0}};
    ::utimensat(AT_FDCWD, Path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::time_t LocalNoon(int Year, int Month, int Day) {
    std::tm local{};
    local.tm_year = Year - 1900;
    local.tm_mon = Month - 1;
    local.tm_mday = Day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class BookmarkImport : public ::testing::Test {
protected:
    TImportResult Import(const TBookmarkTree& Tree, const std::string& Name = "Imported") {
        return ImportBookmarks(Tree, Favorites, Name);
    }

    TempFolder Disk;
    std::string Favorites = Disk.createDir("Favorites");
};

} // namespace

TEST_F(BookmarkImport, OneFolderWithAShortcutPerLink) {
    const TBookmarkSource source = ReadBookmarkSource(FixturePath("firefox.html"));
    const std::string name = ImportFolderName(source.Format, LocalNoon(2026, 12, 15));
    EXPECT_EQ(name, "Imported 2026-12-15 (HTML file)");
    const TImportResult result = Import(source.Tree, name);

    EXPECT_EQ(result.FolderName, name);
    EXPECT_EQ(Names(Favorites), std::vector<std::string>{name});
    const std::map<std::string, std::string> expected = {
        {"Bookmarks Toolbar/", " @1700000100"},
        {"Bookmarks Toolbar/Example.url",
         "[InternetShortcut]\r\nURL=https://www.example.com/\r\n @1700000120"},
        {"Other Bookmarks/", " @1700000300"},
        {"Reading/", " @1700000000"},
        {"Reading/Article & <comments>.url",
         "[InternetShortcut]\r\nURL=https://news.example.org/article?id=7&page=2\r\n @1700000010"},
        {"Reading/Café „Zur Post“.url",
         "[InternetShortcut]\r\nURL=https://www.example.org/caf%C3%A9\r\n @1700000040"},
    };
    EXPECT_EQ(DiskTree(Favorites + "/" + name), expected);
    EXPECT_EQ(result.Counts.Links, 3u);
    EXPECT_EQ(result.Counts.Folders, 3u);
    EXPECT_EQ(ImportSummary(result),
              "Imported 3 links in 3 folders into \"Imported 2026-12-15 (HTML file)\".\n"
              "Passed over 2 links:\n"
              "  1 javascript: (bookmarklets, which are programs, not pages)\n"
              "  1 place: (Firefox's own queries)");

    // The same import again gets a folder of its own.
    EXPECT_EQ(Import(source.Tree, name).FolderName, name + " (2)");
    EXPECT_EQ(Names(Favorites), (std::vector<std::string>{name, name + " (2)"}));
}

// Addresses are read as browsers read them (control characters and blanks at the ends and tabs
// and line breaks anywhere dropped) before anything looks at them, so no bookmarklet gets in
// disguised; what a shortcut cannot hold, or not give back whole, is passed over and counted.
TEST_F(BookmarkImport, WhatIsPassedOverAndWhy) {
    using R = TPassOverReason;
    const std::string longest =
        "http://example.org/" + std::string(kMaxShortcutAddress - 19, 'x'); // 2,047 characters
    const struct {
        std::string address;
        std::optional<R> reason;
        std::string written; // the URL line's value, for a link that gets in
    } cases[] = {
        {"javascript:alert(1)", R::JavaScript, ""},
        {"JavaScript:void(0)", R::JavaScript, ""},
        {"\x01javascript:alert(1)", R::JavaScript, ""},
        {"java\tscript:alert(1)", R::JavaScript, ""},
        {" \n\x1Fjava\r\nscript:alert(1)", R::JavaScript, ""},
        {"place:sort=8", R::Place, ""},
        {"data:text/html,hi", R::Data, ""},
        {"\x0C"
         "da\tta:text/html,hi",
         R::Data, ""},
        {"", R::Empty, ""},
        {"   ", R::Empty, ""},
        {"\x01\x1F \t\r\n", R::Empty, ""},
        {"http://a/\x0B"
         "b",
         R::ControlCharacter, ""},
        {"http://a/\x0C"
         "b",
         R::ControlCharacter, ""},
        {std::string("http://a/\0b", 11), R::ControlCharacter, ""},
        {"http://a/\x7F", R::ControlCharacter, ""},
        {longest + "y", R::TooLong, ""},
        {" \x01http://a/b\x1F ", std::nullopt, "http://a/b"},
        {"http://a/\r\nURL=http://evil/", std::nullopt, "http://a/URL=http://evil/"},
        {"http://a/\tb", std::nullopt, "http://a/b"},
        {"http://a/b c", std::nullopt, "http://a/b c"},
        {"mailto:me@example.org", std::nullopt, "mailto:me@example.org"},
        {"\t" + longest + "\n", std::nullopt, longest},
    };
    TBookmarkTree tree;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        tree.AddLink(TBookmarkTree::Root, "n" + std::to_string(i), cases[i].address);
    const TImportResult result = Import(tree);

    std::array<std::size_t, PassOverReasonCount> passedOver{};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string file = Favorites + "/Imported/n" + std::to_string(i) + ".url";
        EXPECT_EQ(PassOverReasonOf(ImportedAddress(cases[i].address)), cases[i].reason) << i;
        if (cases[i].reason) {
            ++passedOver[static_cast<std::size_t>(*cases[i].reason)];
            EXPECT_FALSE(fs::exists(file)) << i;
        } else {
            EXPECT_EQ(readBytes(file), "[InternetShortcut]\r\nURL=" + cases[i].written + "\r\n")
                << i;
        }
    }
    EXPECT_EQ(result.Counts.PassedOver, passedOver);
    EXPECT_EQ(result.Counts.Links, 6u);
    EXPECT_EQ(ImportSummary(result),
              "Imported 6 links in 0 folders into \"Imported\".\n"
              "Passed over 16 links:\n"
              "  5 javascript: (bookmarklets, which are programs, not pages)\n"
              "  1 place: (Firefox's own queries)\n"
              "  2 data: (the page held in the address)\n"
              "  3 without an address\n"
              "  4 with a control character in the address\n"
              "  longer than a shortcut file keeps: 1");
}

// Every title gets a file of its own, directly inside the new folder, whatever it holds.
TEST_F(BookmarkImport, TitlesBecomeSafeNamesOfTheirOwn) {
    std::string e1000;
    for (int i = 0; i < 1000; ++i)
        e1000 += "é";
    const struct {
        std::string Title;
        std::string Address;
        std::string Name;
    } cases[] = {
        {"a/b", "http://1/", "a_b.url"},
        {"a\\b", "http://2/", "a_b (2).url"},
        {std::string("nul\0byte", 8), "http://3/", "nul byte.url"},
        {"tab\there\nline\x7F", "http://4/", "tab here line.url"},
        {"..", "http://dots.example/x", "dots.example.url"},
        {".", "http://user@dots.example:8080/", "dots.example:8080.url"},
        {".hidden", "http://5/", "_hidden.url"},
        {"trailing... . ", "http://6/", "trailing.url"},
        {"../../etc/passwd", "http://7/", "_._.._etc_passwd.url"},
        {std::string(1000, 'a'), "http://8/", std::string(251, 'a') + ".url"},
        {e1000, "http://9/", e1000.substr(0, 250) + ".url"},
        {"Same", "http://10/", "Same.url"},
        {"Same", "http://11/", "Same (2).url"},
        {"", "mailto:someone@example.org", "Untitled.url"},
        {"\xC2\x85next", "http://12/", " next.url"},
        {"bad \xFF byte", "http://13/", "bad \xFF byte.url"}, // the disk takes any byte
        {"txt\u202E.exe", "http://14/", "txt.exe.url"},       // no name shown reversed
        {"\u2066a\u2069\u200Eb\u200F\u061C\u202Ac\u202B\u202C\u202D", "http://15/", "abc.url"},
    };
    TBookmarkTree tree;
    std::vector<std::string> expected;
    for (const auto& sample : cases) {
        tree.AddLink(TBookmarkTree::Root, sample.Title, sample.Address);
        expected.push_back(sample.Name);
    }
    tree.AddFolder(TBookmarkTree::Root, "../up");
    expected.push_back("_._up");
    std::sort(expected.begin(), expected.end());
    Import(tree);
    EXPECT_EQ(Names(Favorites), std::vector<std::string>{"Imported"});
    EXPECT_EQ(Names(Favorites + "/Imported"), expected);
}

TEST_F(BookmarkImport, CancelledOrFailedLeavesNothing) {
    TBookmarkTree many;
    for (int i = 0; i < 2000; ++i)
        many.AddLink(TBookmarkTree::Root, "link " + std::to_string(i), "http://example.org/");
    std::stop_source stop;
    TBookmarkProgress progress;
    progress.Stop = stop.get_token();
    std::size_t reported = 0;
    progress.Report = [&](TBookmarkStage Stage, std::size_t Done, std::size_t Total) {
        EXPECT_EQ(Stage, TBookmarkStage::Writing);
        EXPECT_EQ(Total, 2000u);
        reported = Done;
        if (Done >= 1000)
            stop.request_stop();
    };
    EXPECT_THROW(ImportBookmarks(many, Favorites, "Imported", progress), EBookmarkCancelled);
    EXPECT_GE(reported, 1000u);
    EXPECT_EQ(Names(Favorites), std::vector<std::string>{});

    // Folders nested so deep, with names so long, that their paths would outgrow the file
    // system's limit: the import stops there and takes back what it wrote.
    TBookmarkTree deep;
    std::size_t folder = TBookmarkTree::Root;
    for (int level = 0; level < 30; ++level) {
        folder = deep.AddFolder(folder, std::string(250, 'f'));
        deep.AddLink(folder, "link", "http://example.org/");
    }
    try {
        Import(deep);
        ADD_FAILURE();
    } catch (const EBookmarkError& error) {
        EXPECT_EQ(std::string(error.what()), "The bookmark folders nest too deep, with names too "
                                             "long, for the file system to hold their paths.");
    }
    EXPECT_EQ(Names(Favorites), std::vector<std::string>{});

    EXPECT_THROW(ImportBookmarks(many, Favorites + "/missing", "Imported"), EBookmarkError);
    EXPECT_THROW(ImportBookmarks(many, "", "Imported"), EBookmarkError);
}

// A hidden folder of an import that was cut short long ago goes; one of an import that may
// still run stays.
TEST_F(BookmarkImport, LeftoversOfAnImportCutShortGo) {
    const std::string old = Disk.createDir("Favorites/.mosswick-import-old/a");
    Disk.createFile("Favorites/.mosswick-import-old/a/x.url", "x");
    SetTime(Favorites + "/.mosswick-import-old", std::time(nullptr) - 2 * 24 * 60 * 60);
    Disk.createDir("Favorites/.mosswick-import-recent");
    Disk.createDir("Favorites/.mosswick-other");
    Import(TBookmarkTree());
    EXPECT_EQ(Names(Favorites),
              (std::vector<std::string>{".mosswick-import-recent", ".mosswick-other", "Imported"}));
}

class BookmarkExport : public BookmarkImport {
protected:
    void Shortcut(const std::string& Relative, const std::string& Address, std::time_t Time) {
        SetTime(Disk.createFile("Favorites/" + Relative,
                                "[InternetShortcut]\r\nURL=" + Address + "\r\n"),
                Time);
    }
    TMSTreeNode* ListedFolder(const std::string& Text) {
        for (TMSTreeNode* node = Store.RootNode(); node; node = node->GetNext())
            if (node->Text() == Text)
                return node;
        return nullptr;
    }

    TMSTreeNodes Items;
    TFavoritesStore Store{Items};
};

// Export, then import that file: the same folders, names, addresses and dates.
TEST_F(BookmarkExport, RoundTripThroughAFile) {
    Shortcut("Top & <first>.url", "https://a.example/?x=1&y=\"2\"", 1600000001);
    Shortcut("News/Daily 'quoted'.url", "https://news.example/daily", 1600000002);
    Shortcut("News/Deep/Ünïcödé ☃.url", "https://ü.example/☃", 1600000003);
    Disk.createDir("Favorites/News/Empty");
    Disk.createDir("Favorites/Empty folder");
    SetTime(Favorites + "/News/Deep", 1600000010);
    SetTime(Favorites + "/News", 1600000011);
    SetTime(Favorites + "/Empty folder", 1600000012);
    Store.SetFavoritesPath(Favorites);
    Store.Refresh();
    const std::map<std::string, std::string> original = DiskTree(Favorites);

    const std::string file = Disk.pathOf("bookmarks.html");
    EXPECT_EQ(ExportBookmarks(Store, Store.RootNode(), {file, false}).Links, 3u);
    const TempFolder other;
    ImportBookmarks(ReadBookmarkSource(file).Tree, other.path(), "Imported");
    EXPECT_EQ(DiskTree(other.pathOf("Imported")), original);
}

// A name or an address with bytes that are not UTF-8 goes into the file in a form UTF-8 can hold,
// so the file is what it says it is and "café" beside them is read as "café"; the import turns
// the form back into the same bytes.
TEST_F(BookmarkExport, BytesThatAreNotUtf8ComeBackTheSame) {
    const std::string mark = "\xEF\xBF\xBD"; // U+FFFD
    Shortcut("caf\xE9 \xFF/caf\xE9.url", "https://a.example/caf\xE9?\xFF", 1600000001);
    Shortcut("caf\xE9 \xFF/café.url", "https://a.example/café", 1600000002);
    Shortcut("caf\xE9 \xFF/" + mark + "E9.url", "https://a.example/" + mark, 1600000003);
    Shortcut("café/x.url", "https://b.example/", 1600000004);
    SetTime(Favorites + "/caf\xE9 \xFF", 1600000010);
    SetTime(Favorites + "/café", 1600000011);
    Store.SetFavoritesPath(Favorites);
    Store.Refresh();
    const std::map<std::string, std::string> original = DiskTree(Favorites);

    const std::string file = Disk.pathOf("bookmarks.html");
    EXPECT_EQ(ExportBookmarks(Store, Store.RootNode(), {file, false}).Links, 4u);
    const std::string written = readBytes(file);
    EXPECT_TRUE(IsValidUtf8(written));
    EXPECT_NE(written.find("https://a.example/caf" + mark + "E9?" + mark + "FF"),
              std::string::npos);
    const TempFolder other;
    ImportBookmarks(ReadBookmarkSource(file).Tree, other.path(), "Imported");
    EXPECT_EQ(DiskTree(other.pathOf("Imported")), original);
}

// A shortcut whose file holds a longer address than it gives back is not exported as the cut
// address it gives: it is left out, and the closing box says so.
TEST_F(BookmarkExport, ALinkWhoseAddressIsCutOnReadingIsLeftOut) {
    const std::string longest = "http://example.org/" + std::string(kMaxShortcutAddress - 19, 'x');
    Shortcut("whole.url", longest, 1600000001);
    Shortcut("cut.url", longest + "y", 1600000002);
    Store.SetFavoritesPath(Favorites);
    Store.Refresh();
    const TExportChoice choice{Disk.pathOf("bookmarks.html"), false};
    const TExportResult result = ExportBookmarks(Store, Store.RootNode(), choice);
    EXPECT_EQ(result.Links, 1u);
    EXPECT_EQ(result.CutLeftOut, 1u);
    EXPECT_EQ(PathLines(ReadBookmarkSource(choice.FileName).Tree),
              std::vector<std::string>{"/whole <" + longest + "> @1600000001"});
    EXPECT_EQ(ExportSummary(result, choice),
              "Exported 1 link to " + choice.FileName +
                  ".\nLeft out 1 link: the address is longer than a shortcut gives back.");
}

// Import, then export: what a browser gave comes back, less what no shortcut keeps (tags,
// descriptions, the links passed over).
TEST_F(BookmarkExport, RoundTripFromABrowser) {
    const TBookmarkTree source = ReadBookmarkSource(FixturePath("chromium.html")).Tree;
    Import(source, "From Chromium");
    Store.SetFavoritesPath(Favorites);
    Store.Refresh();
    const TBookmarkTree exported = ReadNetscapeFile(
        NetscapeFileText(FavoritesAsBookmarks(Store, ListedFolder("From Chromium"), false)));
    std::vector<std::string> expected = PathLines(source);
    std::erase_if(expected,
                  [](const std::string& Line) { return Line.find("<data:") != std::string::npos; });
    EXPECT_EQ(PathLines(exported), expected);
}

TEST_F(BookmarkExport, WorkingLinksOnlyAndOneFolder) {
    Shortcut("Live/ok.url", "http://ok/", 1600000001);
    Shortcut("Live/broken.url", "http://broken/", 1600000002);
    Shortcut("Dead/gone.url", "http://gone/", 1600000003);
    Shortcut("Dead/Sub/unchecked.url", "http://unchecked/", 1600000004);
    Shortcut("ok too.url", "http://ok-too/", 1600000005);
    SetTime(Favorites + "/Live", 1600000010);
    SetTime(Favorites + "/Dead/Sub", 1600000020);
    Store.SetFavoritesPath(Favorites);
    Store.Refresh();
    Store.CheckResults().Record("\\Live\\ok.url", imgLinkOk);
    Store.CheckResults().Record("\\Live\\broken.url", imgLinkBroken);
    Store.CheckResults().Record("\\Dead\\gone.url", imgLinkBroken);
    Store.CheckResults().Record("\\ok too.url", imgLinkOk);

    std::vector<std::string> working =
        PathLines(FavoritesAsBookmarks(Store, Store.RootNode(), true));
    EXPECT_EQ(working,
              (std::vector<std::string>{"/Live/ @1600000010", "/Live/ok <http://ok/> @1600000001",
                                        "/ok too <http://ok-too/> @1600000005"}));
    // One folder: its content at the top of the file; the tree's order kept.
    const TBookmarkTree dead = FavoritesAsBookmarks(Store, ListedFolder("Dead"), false);
    EXPECT_EQ(PathLines(dead),
              (std::vector<std::string>{"/Sub/ @1600000020",
                                        "/Sub/unchecked <http://unchecked/> @1600000004",
                                        "/gone <http://gone/> @1600000003"}));
    std::vector<std::string> treeOrder, fileOrder;
    for (TMSTreeNode* child = ListedFolder("Dead")->GetFirstChild(); child;
         child = child->GetNextSibling())
        treeOrder.push_back(child->Text());
    for (const std::size_t child : dead[TBookmarkTree::Root].Children)
        fileOrder.push_back(dead[child].Title);
    EXPECT_EQ(fileOrder, treeOrder);
}

// The store lists a folder that an import just made without listing the rest anew, in the place
// a refresh would give it ("Imported" comes before "Old").
TEST_F(BookmarkExport, NewFolderJoinsTheListedTree) {
    Shortcut("Old.url", "http://old/", 1600000001);
    Store.SetFavoritesPath(Favorites);
    Store.Refresh();
    const TImportResult result = Import(ReadBookmarkSource(FixturePath("safari.html")).Tree);
    TMSTreeNode* added = Store.ListNewTopEntry(result.FolderName);
    ASSERT_TRUE(added);
    EXPECT_EQ(added, Store.RootNode()->GetFirstChild());
    EXPECT_EQ(added->Text(), "Imported");
    EXPECT_TRUE(IsFolderNode(added));
    EXPECT_EQ(Store.ListNewTopEntry("not there"), nullptr);
    EXPECT_EQ(Store.ListNewTopEntry("Imp*"), nullptr);
}
