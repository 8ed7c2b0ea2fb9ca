#include "favorites/NodePaths.h"
#include "platform/Errors.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TreeNodes.h"

#include <filesystem>
#include <gtest/gtest.h>

using mosswick::test::AddFolderNode;
using mosswick::test::TempFolder;

namespace {

// A Favorites folder on disk and its tree: the root, Media\News\Daily (a link), a.b, notes.txt
// (a file that is no shortcut, listed as a link) and a folder Empty.
class NodePaths : public ::testing::Test {
protected:
    NodePaths() {
        Root = Items.Add(nullptr, Favorites.path());
        Root->SetImageIndex(5);
        Media = Folder(Root, "Media");
        News = Folder(Media, "News");
        Daily = Link(News, "Daily");
        Dotted = Link(Root, "a.b");
        Notes = Link(Root, "notes.txt");
        Empty = Folder(Root, "Empty");
        Favorites.createFile("Media/News/Daily.url",
                             "[InternetShortcut]\r\nURL=http://daily.example/\r\n");
        Favorites.createFile("a.b.url", "[DEFAULT]\nBASEURL=x\n[InternetShortcut]\nURL=http://ab/");
        Favorites.createFile("notes.txt", "[InternetShortcut]\nURL=http://not-a-shortcut/\n");
        Favorites.createDir("Empty");
    }

    TMSTreeNode* Folder(TMSTreeNode* Parent, const std::string& Name) {
        return AddFolderNode(Items, Parent, Name);
    }
    TMSTreeNode* Link(TMSTreeNode* Parent, const std::string& Name) {
        return Items.AddChild(Parent, Name);
    }
    std::string Read(const TMSTreeNode* Node) { return ReadURL(Node, Favorites.path(), Root); }

    TempFolder Favorites;
    TMSTreeNodes Items;
    TMSTreeNode *Root, *Media, *News, *Daily, *Dotted, *Notes, *Empty;
};

} // namespace

TEST_F(NodePaths, ItemPaths) {
    EXPECT_EQ(NodePath(Root, Root->Text(), Root), Favorites.path());
    EXPECT_EQ(NodePath(Media, "Media", Root), "\\Media");
    EXPECT_EQ(NodePath(News, "News", Root), "\\Media\\News");
    EXPECT_EQ(NodePath(Daily, "Daily", Root), "\\Media\\News\\Daily.url");
    EXPECT_EQ(NodePath(Daily, "Weekly", Root), "\\Media\\News\\Weekly.url"); // renaming
    EXPECT_EQ(NodePath(Dotted, "a.b", Root), "\\a.b.url");
    EXPECT_EQ(NodePath(Notes, "notes.txt", Root), "\\notes.txt.url");
    TMSTreeNode* spaced = Link(Empty, " Odd  Case ");
    EXPECT_EQ(NodePath(spaced, spaced->Text(), Root), "\\Empty\\ Odd  Case .url");

    // A node beside the root (a snapshot may hold a second top node) counts from its own top.
    TMSTreeNode* stray = Folder(nullptr, "Stray");
    TMSTreeNode* inStray = Link(stray, "x");
    EXPECT_EQ(NodePath(inStray, "x", Root), "\\Stray\\x.url");
    EXPECT_EQ(NodePath(stray, "Stray", Root), "\\Stray");
}

TEST_F(NodePaths, ReadUrl) {
    EXPECT_EQ(Read(Daily), "http://daily.example/");
    EXPECT_EQ(Read(Dotted), "http://ab/");
    EXPECT_EQ(Read(Root), "");
    EXPECT_EQ(Read(News), "");  // a folder: the path names a folder, not a file
    EXPECT_EQ(Read(Empty), ""); // likewise, even though its image says folder
    EXPECT_EQ(Read(Notes), ""); // \notes.txt.url names nothing
    EXPECT_EQ(Read(Link(Root, "Missing")), "");

    Favorites.createDir("Folder.url");
    EXPECT_EQ(Read(Link(Root, "Folder")), "");
    std::filesystem::create_symlink(Favorites.pathOf("gone.url"), Favorites.pathOf("Dangling.url"));
    EXPECT_EQ(Read(Link(Root, "Dangling")), "");
    Favorites.createFile("NoSection.url", "URL=http://x/\n[Other]\nURL=http://y/\n");
    EXPECT_EQ(Read(Link(Root, "NoSection")), "");
}

TEST_F(NodePaths, LongAddressIsCut) {
    const std::string address = "http://long.example/" + std::string(2980, 'x');
    ASSERT_EQ(address.size(), 3000u);
    Favorites.createFile("Long.url", "[InternetShortcut]\r\nURL=" + address + "\r\n");
    EXPECT_EQ(Read(Link(Root, "Long")), address.substr(0, 2047));
}

TEST_F(NodePaths, WriteUrlChangesOnlyTheAddress) {
    const std::string before = "[DEFAULT]\r\nBASEURL=http://old/\r\n[InternetShortcut]\r\n"
                               "URL=http://old/\r\nIconIndex=3\r\n[{000214A0-0000-0000-C000-"
                               "000000000046}]\r\nProp3=19,2\r\n";
    Favorites.createFile("Media/News/Daily.url", before);
    WriteURL(Favorites.path() + NodePath(Daily, "Daily", Root), "http://new/");
    std::string after = before;
    after.replace(after.find("URL=http://old/\r\nIcon") + 4, 11, "http://new/");
    EXPECT_EQ(Favorites.readFile("Media/News/Daily.url"), after);
    EXPECT_EQ(Read(Daily), "http://new/");
}

TEST_F(NodePaths, WriteUrlFailure) {
    const std::string path = Favorites.path() + NodePath(Empty, "Empty", Root);
    try {
        WriteURL(path, "http://x/");
        ADD_FAILURE();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + Favorites.pathOf("Empty"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(Favorites.pathOf("Empty")));
}

// Writers that make many shortcuts at once use these bytes; they must be exactly what WriteURL
// makes of a file that is not there yet.
TEST_F(NodePaths, NewShortcutTextIsWhatWriteUrlWrites) {
    for (const std::string address : {"http://new.example/a?b=c#d", "", "javascript:alert(1)"}) {
        const std::string path = Favorites.pathOf("New.url");
        std::filesystem::remove(path);
        WriteURL(path, address);
        EXPECT_EQ(NewShortcutText(address), Favorites.readFile("New.url")) << address;
    }
    EXPECT_EQ(NewShortcutText("http://a/\r\nURL=http://b/"), std::nullopt);
    EXPECT_EQ(NewShortcutText(std::string("http://a/\0b", 11)), std::nullopt);
}

// A shortcut gives back at most kMaxShortcutAddress bytes of its address; what the file holds
// beyond that tells a cut address from one that merely has that length.
TEST(ShortcutAddressIn, TellsAnAddressCutOnReading) {
    const std::string longest(kMaxShortcutAddress, 'x');
    const struct {
        std::string value; // as the line holds it after "URL="
        std::string address;
        bool cut;
    } cases[] = {
        {longest, longest, false},
        {"\"" + longest + "\"", longest, false}, // the quotes are not the address
        {longest + "   ", longest, false},       // nor are blanks round it
        {longest + "y", longest, true},
        {longest + "yz", longest, true},
        {"http://a/", "http://a/", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        const TShortcutAddress read =
            ShortcutAddressIn("[InternetShortcut]\r\nURL=" + c.value + "\r\n");
        EXPECT_EQ(read.Address, c.address) << c.value.size();
        EXPECT_EQ(read.Cut, c.cut) << c.value.size();
    }
}
