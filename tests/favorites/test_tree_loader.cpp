// Loading the Favorites tree from disk, on a node collection without any window: the refresh,
// the lazy listing on first expansion, putting back remembered results, counting the items.
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "tests/support/FolderShapes.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using mosswick::test::TempFolder;

namespace {

// Lists a folder on first expansion, as the main window's expanding handler does.
class TListingHost : public TMSTreeViewHost {
public:
    TTreeLoadContext* Context = nullptr;
    bool CanExpand(TMSTreeNode* Node) override {
        ListOnExpanding(Node->Owner(), Node, *Context);
        return true;
    }
};

// One node as the tests compare it: "text images" with children in brackets.
std::string Shape(const TMSTreeNode* Node) {
    std::string s = Node->Text() + " " + std::to_string(Node->ImageIndex()) + "/" +
                    std::to_string(Node->SelectedIndex());
    if (Node->Count() == 0)
        return s;
    s += " [";
    for (TMSTreeNode* child = Node->GetFirstChild(); child; child = child->GetNextSibling())
        s += Shape(child) + (child->GetNextSibling() ? ", " : "");
    return s + "]";
}

std::vector<std::string> ChildTexts(const TMSTreeNode* Node) {
    std::vector<std::string> texts;
    for (TMSTreeNode* child = Node->GetFirstChild(); child; child = child->GetNextSibling())
        texts.push_back(child->Text());
    return texts;
}

TMSTreeNode* Child(const TMSTreeNode* Node, const std::string& Text) {
    for (TMSTreeNode* child = Node->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->Text() == Text)
            return child;
    return nullptr;
}

class TreeLoader : public ::testing::Test {
protected:
    TreeLoader() : Items(&Host) {
        Host.Context = &Context;
        Context.FavoritesPath = Disk.pathOf("Favorites");
        Context.LookUp = [this](const std::string& Key) -> std::optional<std::int32_t> {
            Asked.push_back(Key);
            const auto found = Remembered.find(Key);
            if (found == Remembered.end())
                return std::nullopt;
            return found->second;
        };
    }

    std::string Fav(const std::string& Relative) const {
        return Disk.pathOf("Favorites/" + Relative);
    }
    void File(const std::string& Relative, const std::string& Bytes = "") {
        Disk.createFile("Favorites/" + Relative, Bytes);
    }
    void Folder(const std::string& Relative) { Disk.createDir("Favorites/" + Relative); }

    TMSTreeNode* Refresh() {
        RefreshTree(Items, Context, Context.RootNode);
        return Context.RootNode;
    }
    int Count() { return CountItems(Context.FavoritesPath); }

    TempFolder Disk;
    TListingHost Host;
    TMSTreeNodes Items;
    TTreeLoadContext Context;
    std::map<std::string, std::int32_t> Remembered;
    std::vector<std::string> Asked;
};

TEST_F(TreeLoader, RefreshListsTheTopLevelInNameOrderWithPlaceholders) {
    File("Daily.News.url", "[InternetShortcut]\nURL=http://example.org/\n");
    File("readme");
    File("desktop.ini");
    File(".hidden.url");
    File("Tech.News/inside.url");
    Folder("Empty");
    Folder(".config");

    TMSTreeNode* root = Refresh();

    ASSERT_EQ(Items.GetFirstNode(), root);
    EXPECT_EQ(root->GetNextSibling(), nullptr);
    EXPECT_EQ(root->Text(), Context.FavoritesPath);
    EXPECT_EQ(root->ImageIndex(), 5);
    EXPECT_EQ(root->SelectedIndex(), 6);
    // Names compared without case, folders and links mixed, whatever order the disk gives.
    const std::vector<std::string> expected = {"Daily.News", "desktop", "Empty", "readme",
                                               "Tech.News"};
    EXPECT_EQ(ChildTexts(root), expected);
    EXPECT_EQ(Shape(Child(root, "Tech.News")), "Tech.News 5/6 [mosswick_temp_node 0/0]");
    EXPECT_EQ(Shape(Child(root, "Empty")), "Empty 5/6 [mosswick_temp_node 0/0]");
    EXPECT_EQ(Shape(Child(root, "Daily.News")), "Daily.News 0/0");
    EXPECT_EQ(Shape(Child(root, "readme")), "readme 0/0");
    EXPECT_EQ(Shape(Child(root, "desktop")), "desktop 0/0");
    EXPECT_EQ(Items.Count(), 8);
}

TEST_F(TreeLoader, FirstExpansionListsTheFolderAndAnEmptyOneLosesItsButton) {
    File("Tech.News/Sub/deep.url");
    File("Tech.News/a.b.url");
    Folder("Empty");
    TMSTreeNode* root = Refresh();

    TMSTreeNode* tech = Child(root, "Tech.News");
    tech->Expand(false);
    EXPECT_EQ(tech->Count(), 2);
    EXPECT_EQ(Shape(Child(tech, "Sub")), "Sub 5/6 [mosswick_temp_node 0/0]");
    EXPECT_EQ(Shape(Child(tech, "a.b")), "a.b 0/0");
    EXPECT_TRUE(tech->Expanded());

    // A listed folder is not listed again: what was added on disk since stays unseen.
    File("Tech.News/later.url");
    tech->Collapse(false);
    tech->Expand(false);
    EXPECT_EQ(tech->Count(), 2);

    TMSTreeNode* empty = Child(root, "Empty");
    EXPECT_TRUE(empty->HasChildren());
    empty->Expand(false);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_FALSE(empty->HasChildren());
    EXPECT_FALSE(empty->Expanded());
}

TEST_F(TreeLoader, ExpandingTheRootListsTheFavoritesFolderItself) {
    File("top.url");
    Folder("Sub");
    Items.Clear();
    Context.RootNode = Items.Add(nullptr, Context.FavoritesPath);
    Context.RootNode->SetImageIndex(5);
    Items.AddChild(Context.RootNode, PlaceholderText);

    Context.RootNode->Expand(false);
    EXPECT_EQ(Context.RootNode->Count(), 2);
    EXPECT_NE(Child(Context.RootNode, "top"), nullptr);
    EXPECT_NE(Child(Context.RootNode, "Sub"), nullptr);
}

TEST_F(TreeLoader, AFirstChildNamedTempIsTakenForAPlaceholderEveryTime) {
    File("Media/temp.url");
    File("Media/Temp2/x.url");
    TMSTreeNode* root = Refresh();
    TMSTreeNode* media = Child(root, "Media");
    // Make the listed folder begin with its link "temp", as a snapshot may bring it back.
    media->Expand(false);
    Child(media, "Temp2")->Delete();
    ASSERT_EQ(ChildTexts(media), std::vector<std::string>{"temp"});

    File("Media/new.url");
    media->Collapse(false);
    media->Expand(false);
    EXPECT_EQ(media->Count(), 3);
    EXPECT_NE(Child(media, "new"), nullptr);

    // Letter case counts: "Temp" is a link like any other.
    TMSTreeNode* sub = Child(media, "Temp2");
    sub->Expand(false);
    Child(sub, "x")->SetText("Temp");
    File("Media/Temp2/y.url");
    sub->Collapse(false);
    sub->Expand(false);
    EXPECT_EQ(ChildTexts(sub), std::vector<std::string>{"Temp"});
}

TEST_F(TreeLoader, WithTheCheckAllMarkEveryLevelIsListedAndNothingPutBack) {
    File("A/B/C/deep.url");
    File("A/mid.url");
    File("top.url");
    Remembered["\\top.url"] = 1;
    Context.CheckAllMarked = true;

    TMSTreeNode* root = Refresh();

    TMSTreeNode* c = Child(Child(Child(root, "A"), "B"), "C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Shape(c), "C 5/6 [deep 0/0]");
    for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext())
        EXPECT_NE(node->Text(), PlaceholderText);
    EXPECT_EQ(Child(root, "top")->ImageIndex(), 0);
    EXPECT_TRUE(Asked.empty());

    // Expanding while the mark is set changes nothing, not even a "checking" image.
    Child(root, "top")->SetImageIndex(8);
    ListOnExpanding(Items, Child(root, "A"), Context);
    EXPECT_EQ(Child(root, "top")->ImageIndex(), 8);
}

TEST_F(TreeLoader, RefreshPutsRememberedResultsBackExceptWhileStartingUp) {
    File("top.url");
    File("Media/News/Daily.url");
    File("Media/other.url");
    Remembered = {{"\\top.url", 2}, {"\\Media\\News\\Daily.url", 1}, {"\\Media\\other.url", 3}};

    Context.StartingUp = true;
    TMSTreeNode* root = Refresh();
    EXPECT_EQ(Child(root, "top")->ImageIndex(), 0);
    Child(root, "Media")->Expand(false);
    EXPECT_EQ(Child(Child(root, "Media"), "other")->ImageIndex(), 0);
    EXPECT_TRUE(Asked.empty());

    Context.StartingUp = false;
    root = Refresh();
    EXPECT_EQ(Shape(Child(root, "top")), "top 2/2");
    // Links inside a folder get their result once the folder is listed.
    TMSTreeNode* media = Child(root, "Media");
    media->Expand(false);
    EXPECT_EQ(Shape(Child(media, "other")), "other 3/3");
    Child(media, "News")->Expand(false);
    EXPECT_EQ(Shape(Child(Child(media, "News"), "Daily")), "Daily 1/1");
    // Folders are never changed, nor is the placeholder ever found.
    EXPECT_EQ(media->ImageIndex(), 5);
}

TEST_F(TreeLoader, OnlyVerdictImagesArePutBack) {
    File("a.url");
    File("b.url");
    File("c.url");
    File("d.url");
    Remembered = {{"\\a.url", 5}, {"\\b.url", 8}, {"\\c.url", -1}, {"\\d.url", 0}};
    TMSTreeNode* root = Refresh();
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(Shape(Child(root, name)), std::string(name) + " 0/0");
    Child(root, "d")->SetImageIndex(2);
    PutBackCheckResults(Items, root, Context.LookUp);
    EXPECT_EQ(Shape(Child(root, "d")), "d 0/0");
}

TEST_F(TreeLoader, ExpansionResetsCheckingImagesOnlyWhileNoCheckRuns) {
    File("a.url");
    File("Sub/b.url");
    File("Sub2/c.url");
    TMSTreeNode* root = Refresh();
    TMSTreeNode* a = Child(root, "a");
    a->SetImageIndex(8);
    a->SetSelectedIndex(8);

    Context.CheckSelectedMarked = true;
    Child(root, "Sub")->Expand(false);
    EXPECT_EQ(Shape(a), "a 8/8");

    Context.CheckSelectedMarked = false;
    Child(root, "Sub2")->Expand(false);
    EXPECT_EQ(Shape(a), "a 0/0");
}

TEST_F(TreeLoader, ThePutBackAsksForTheItemPathsThatNodePathGives) {
    // Odd shapes a snapshot may bring: a second top node, a folder reading like the root, links
    // with dots, a link at the top of the root.
    Context.RootNode = Items.Add(nullptr, "/fav");
    Context.RootNode->SetImageIndex(5);
    TMSTreeNode* media = Items.AddChild(Context.RootNode, "Media");
    media->SetImageIndex(5);
    TMSTreeNode* alias = Items.AddChild(media, "/fav");
    alias->SetImageIndex(5);
    Items.AddChild(alias, "inner");
    Items.AddChild(media, "a.b");
    Items.AddChild(Context.RootNode, "top");
    TMSTreeNode* other = Items.Add(Context.RootNode, "Other");
    other->SetImageIndex(5);
    Items.AddChild(other, "x")->SetImageIndex(3);
    Items.AddChild(Items.AddChild(other, "checking"), "below")->Parent()->SetImageIndex(8);

    std::vector<std::string> expected;
    for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext())
        if (node->ImageIndex() < 4)
            expected.push_back(NodePath(node, node->Text(), Context.RootNode));
    PutBackCheckResults(Items, Context.RootNode, Context.LookUp);
    EXPECT_EQ(Asked, expected);

    Asked.clear();
    PutBackCheckResult(alias->GetFirstChild(), Context.RootNode, Context.LookUp);
    EXPECT_EQ(Asked, std::vector<std::string>{"\\inner.url"});
}

TEST_F(TreeLoader, CountsEveryFileAtAnyDepthButNoFolderOrDotName) {
    File("a.url");
    File("readme");
    File(".hidden");
    File("A/b.url");
    File("A/B/C/c.url");
    File("A/.git/config");
    Folder("Empty");
    fs::create_symlink(Fav("a.url"), Fav("A/link-to-file"));
    fs::create_symlink(Fav("missing"), Fav("A/dangling"));
    fs::create_symlink(Fav("A"), Fav("A/B/loop"));

    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(Count(), 6); // a count starts from nothing each time

    File("A/B/new.url");
    EXPECT_EQ(Count(), 7);
    EXPECT_EQ(BookmarksCaption(7), "Bookmarks  : 7 items");
}

TEST_F(TreeLoader, AMissingOrVanishedFolderListsNothing) {
    Context.FavoritesPath = Disk.pathOf("nowhere");
    TMSTreeNode* root = Refresh();
    EXPECT_EQ(Items.Count(), 1);
    EXPECT_EQ(root->Count(), 0);
    EXPECT_EQ(Count(), 0);

    Context.FavoritesPath = Disk.pathOf("Favorites");
    File("Gone/x.url");
    File("NotAFolder/y.url");
    root = Refresh();
    fs::remove_all(Fav("Gone"));
    TMSTreeNode* gone = Child(root, "Gone");
    gone->Expand(false);
    EXPECT_EQ(gone->Count(), 0);
    EXPECT_FALSE(gone->HasChildren());

    // A file where the folder was is no folder either.
    fs::remove_all(Fav("NotAFolder"));
    File("NotAFolder");
    TMSTreeNode* replaced = Child(root, "NotAFolder");
    replaced->Expand(false);
    EXPECT_EQ(replaced->Count(), 0);
}

TEST_F(TreeLoader, FolderLinksAreFollowedButEachFolderOnlyOnce) {
    File("Real/r.url");
    fs::create_directory_symlink(Fav("Real"), Fav("Alias"));
    fs::create_directory_symlink(Fav(""), Fav("Real/Up"));

    TMSTreeNode* root = Refresh();
    EXPECT_EQ(Shape(Child(root, "Alias")), "Alias 5/6 [mosswick_temp_node 0/0]");

    Context.CheckAllMarked = true;
    root = Refresh();
    // Real and Alias are one folder: whichever the disk lists first is entered, the other is
    // shown as a folder and not entered. Up leads back to the Favorites folder: not entered.
    TMSTreeNode* real = Child(root, "Real");
    TMSTreeNode* alias = Child(root, "Alias");
    ASSERT_TRUE(real && alias);
    EXPECT_EQ(real->Count() + alias->Count(), 2) << Shape(root);
    TMSTreeNode* entered = real->Count() ? real : alias;
    EXPECT_EQ(Shape(entered),
              entered->Text() + " 5/6 [" +
                  (Child(entered, "r") == entered->GetFirstChild() ? "r 0/0, Up 5/6]"
                                                                   : "Up 5/6, r 0/0]"));
    EXPECT_EQ(Count(), 1);
}

TEST_F(TreeLoader, ADiamondOfLinksIsWalkedOncePerFolder) {
    // 2^25 ways down, 25 folders: a walk that follows every way never ends.
    Disk.createDir("Favorites");
    mosswick::test::MakeDiamond(Disk.pathOf("Favorites"), Disk.pathOf("levels"), 24);
    EXPECT_EQ(Count(), 25);

    Context.CheckAllMarked = true;
    TMSTreeNode* root = Refresh();
    int files = 0;
    for (TMSTreeNode* node = root; node; node = node->GetNext())
        files += node->Text() == "f";
    EXPECT_EQ(files, 25);
    // Each level: its file and both links, one of them entered.
    EXPECT_EQ(Items.Count(), 1 + 2 + 24 * 3 + 1);
}

TEST_F(TreeLoader, AStoppedCountEndsAtOnce) {
    Disk.createDir("Favorites");
    fs::create_directory_symlink("/", Fav("everything"));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(CountItems(Context.FavoritesPath, stop.get_token()), 0);
}

TEST_F(TreeLoader, OddNamesAreShownAsTheyAreAndBackslashNamesNotAtAll) {
    const std::vector<std::string> names = {"line\nbreak.url",
                                            "caf\xc3\xa9.url",
                                            "bad\xff\xfe.url",
                                            std::string(250, 'n') + ".url",
                                            " spaced .url",
                                            "Mixed.CASE.Url",
                                            "no-extension.",
                                            "back\\slash.url",
                                            "*.url"};
    for (const std::string& name : names)
        File(name);
    Folder("Back\\Folder");

    TMSTreeNode* root = Refresh();
    std::vector<std::string> texts = ChildTexts(root);
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected = {
        "line\nbreak", "caf\xc3\xa9", "bad\xff\xfe",  std::string(250, 'n'),
        " spaced ",    "Mixed.CASE",  "no-extension", "*"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(Count(), 8);
    fs::remove_all(Fav("")); // Qt's clean-up cannot name files that are not UTF-8
}

} // namespace
