// Renaming, deleting and moving bookmarks: the disk, the tree and the remembered verdicts must
// stay one picture, and a command that cannot be carried out must leave all three as they were.
#include "core/LinkImage.h"
#include "favorites/MoveItem.h"
#include "favorites/NodePaths.h"
#include "favorites/RenameDelete.h"
#include "tests/favorites/ScopeFixture.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;
using mosswick::test::AddFolderNode;
using mosswick::test::readBytes;
using mosswick::test::TScopeFixture;

namespace {

// Every item below Root with its bytes (folders as "<dir>"), to see that nothing changed.
std::map<std::string, std::string> Listing(const std::string& Root) {
    std::map<std::string, std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(Root)) {
        const std::string relative = fs::relative(entry.path(), Root).string();
        items[relative] = entry.is_directory() ? "<dir>" : readBytes(entry.path().string());
    }
    return items;
}

// The file in the trash whose record names Original as where it came from; empty if none.
std::string TrashedFrom(const std::string& Original) {
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    if (!fs::exists(trash / "info"))
        return {};
    for (const auto& info : fs::directory_iterator(trash / "info")) {
        if (readBytes(info.path().string()).find("Path=" + Original + "\n") != std::string::npos)
            return (trash / "files" / info.path().stem()).string();
    }
    return {};
}

// A Favorites folder on disk and the tree that shows it, built side by side.
class FavoritesFixture : public TScopeFixture {
protected:
    FavoritesFixture() {
        Dialogs.ShowError = [this](const std::string& Text) { Errors.push_back(Text); };
        Dialogs.Confirm = [this](const std::string& Text) {
            Questions.push_back(Text);
            return Answer;
        };
    }

    TMSTreeNode* Folder(TMSTreeNode* Parent, const std::string& Name) {
        TMSTreeNode* node = AddFolderNode(Items, Parent, Name);
        Disk.createDir(Relative(node));
        return node;
    }

    TMSTreeNode* Link(TMSTreeNode* Parent, const std::string& Name) {
        TMSTreeNode* node = Items.AddChild(Parent, Name);
        Disk.createFile(Relative(node),
                        "[InternetShortcut]\nURL=https://example.org/" + Name + "\n");
        return node;
    }

    // The node's file relative to the Favorites folder.
    std::string Relative(const TMSTreeNode* Node) const {
        std::string path = NodePath(Node, Node->Text(), Root).substr(1);
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }

    std::vector<std::string> Texts(const TMSTreeNode* Parent) const {
        std::vector<std::string> texts;
        for (const TMSTreeNode* c = Parent->GetFirstChild(); c; c = c->GetNextSibling())
            texts.push_back(c->Text());
        return texts;
    }

    // Runs the tree's side of a rename: the node takes whatever text the handler left in S.
    bool Rename(TMSTreeNode* Node, const std::string& Typed) {
        std::string s = Typed;
        const bool ok = RenameItem(Scope, Node, s, Dialogs);
        Node->SetText(s);
        return ok;
    }

    TTidyDialogs Dialogs;
    std::vector<std::string> Errors;
    std::vector<std::string> Questions;
    bool Answer = true;
};

// ---- rename

class RenameCommand : public FavoritesFixture {};

TEST_F(RenameCommand, LinkAndFolderChangeOnDiskAndVerdictFollows) {
    TMSTreeNode* media = Folder(Root, "Media");
    TMSTreeNode* daily = Link(media, "Daily");
    Link(media, "Other");
    Results.Record("\\Media\\Daily.url", imgLinkBroken);

    EXPECT_TRUE(Rename(daily, "Morning News"));
    EXPECT_EQ(daily->Text(), "Morning News");
    EXPECT_EQ(Disk.readFile("Media/Morning News.url"),
              "[InternetShortcut]\nURL=https://example.org/Daily\n");
    EXPECT_FALSE(fs::exists(Disk.pathOf("Media/Daily.url")));
    EXPECT_EQ(Results.LookUp("\\Media\\Morning News.url"), imgLinkBroken);
    EXPECT_FALSE(Results.LookUp("\\Media\\Daily.url"));

    EXPECT_TRUE(Rename(media, "Press"));
    EXPECT_TRUE(fs::is_directory(Disk.pathOf("Press")));
    EXPECT_FALSE(fs::exists(Disk.pathOf("Media")));
    // The links below follow by their texts: their paths are built from the new folder name.
    EXPECT_EQ(ReadURL(daily, FavoritesPath, Root), "https://example.org/Daily");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(RenameCommand, RefusedRenamesChangeNothing) {
    TMSTreeNode* media = Folder(Root, "Media");
    TMSTreeNode* daily = Link(media, "Daily");
    Link(media, "Weekly");
    Folder(Root, "Music");
    Disk.createDir("Media/Folder.url"); // a folder named like a link's file
    fs::create_symlink(Disk.pathOf("gone"), Disk.pathOf("Media/Dangling.url"));
    Results.Record("\\Media\\Daily.url", imgLinkOk);
    const auto before = Listing(FavoritesPath);

    const struct {
        TMSTreeNode* node;
        std::string typed;
        const char* message;
    } cases[] = {
        {daily, "Daily", MsgItemExists},    // unchanged: finds its own file
        {daily, "Weekly", MsgItemExists},   // another file
        {daily, "Folder", MsgItemExists},   // a folder at the new path counts too
        {daily, "Dangling", MsgItemExists}, // so does a link to nothing
        {media, "Music", MsgItemExists},    // folder onto folder
        {media, "Media", MsgItemExists},
        {daily, "", MsgRenameError},
        {daily, ".", MsgRenameError},
        {media, "..", MsgRenameError},
        {daily, "../Daily", MsgRenameError},
        {daily, "Sub/Daily", MsgRenameError},
        {daily, "..\\Escaped", MsgRenameError},
        {media, std::string("Nul\0Name", 8), MsgRenameError},
        {Root, "Elsewhere", MsgRenameError}, // the Favorites folder itself
    };
    for (const auto& c : cases) {
        Errors.clear();
        const std::string oldText = c.node->Text();
        EXPECT_FALSE(Rename(c.node, c.typed)) << c.typed;
        EXPECT_EQ(c.node->Text(), oldText) << c.typed;
        EXPECT_EQ(Errors, std::vector<std::string>{c.message}) << c.typed;
    }
    EXPECT_EQ(Listing(FavoritesPath), before);
    EXPECT_EQ(Results.Count(), 1);
    EXPECT_EQ(Results.LookUp("\\Media\\Daily.url"), imgLinkOk);
}

// A name read from disk may hold a backslash, which an item path would read as a separator:
// the commands must not reach the item that path seems to name instead.
TEST_F(RenameCommand, NameWithBackslashNeverReachesAnotherItem) {
    TMSTreeNode* a = Folder(Root, "a");
    Link(a, "b");
    TMSTreeNode* odd = Items.AddChild(Root, "a\\b");
    Disk.createFile("a\\b.url", "odd");
    const auto before = Listing(FavoritesPath);

    EXPECT_FALSE(Rename(odd, "c"));
    EXPECT_EQ(DeleteItems(Scope, Items, {odd}, Dialogs), 0);
    EXPECT_EQ(DropItem(Scope, Items, a, odd, Dialogs), nullptr);
    EXPECT_EQ(Errors, (std::vector<std::string>{MsgRenameError, MsgDeleteError, MsgMoveError}));
    EXPECT_EQ(Listing(FavoritesPath), before);
}

// ---- delete

class DeleteCommand : public FavoritesFixture {};

TEST_F(DeleteCommand, ItemsGoToTheTrashAndTheirVerdictsAreForgotten) {
    TMSTreeNode* old = Folder(Root, "OldStuff");
    Link(old, "Inside");
    TMSTreeNode* gone = Link(Root, "GoneLink");
    TMSTreeNode* kept = Link(Root, "KeptLink");
    Results.Record("\\GoneLink.url", imgLinkBroken);
    Results.Record("\\KeptLink.url", imgLinkOk);

    EXPECT_EQ(DeleteItems(Scope, Items, {old, gone}, Dialogs), 2);

    EXPECT_EQ(Questions, std::vector<std::string>{MsgConfirmDelete});
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Texts(Root), std::vector<std::string>{"KeptLink"});
    EXPECT_EQ(Root->GetFirstChild(), kept);
    const std::string trashedLink = TrashedFrom(Disk.pathOf("GoneLink.url"));
    ASSERT_FALSE(trashedLink.empty());
    EXPECT_EQ(readBytes(trashedLink), "[InternetShortcut]\nURL=https://example.org/GoneLink\n");
    const std::string trashedFolder = TrashedFrom(Disk.pathOf("OldStuff"));
    ASSERT_FALSE(trashedFolder.empty());
    EXPECT_TRUE(fs::exists(trashedFolder + "/Inside.url"));
    EXPECT_FALSE(fs::exists(Disk.pathOf("OldStuff")));
    EXPECT_FALSE(Results.LookUp("\\GoneLink.url"));
    EXPECT_EQ(Results.LookUp("\\KeptLink.url"), imgLinkOk);
}

TEST_F(DeleteCommand, FolderWithSelectedLinksInsideGoesOnceInEitherOrder) {
    for (const bool folderLast : {true, false}) {
        TMSTreeNode* folder = Folder(Root, folderLast ? "ByFolderLast" : "ByFolderFirst");
        TMSTreeNode* one = Link(folder, "One");
        TMSTreeNode* two = Link(folder, "Two");
        const std::vector<TMSTreeNode*> selection =
            folderLast ? std::vector<TMSTreeNode*>{one, two, folder}
                       : std::vector<TMSTreeNode*>{folder, one, two};
        const std::string folderPath = Disk.pathOf(folder->Text());

        const int deleted = DeleteItems(Scope, Items, selection, Dialogs);

        EXPECT_TRUE(Errors.empty()) << folderLast;
        EXPECT_EQ(deleted, folderLast ? 1 : 3);
        EXPECT_EQ(Root->Count(), 0);
        EXPECT_FALSE(fs::exists(folderPath));
        EXPECT_FALSE(TrashedFrom(folderPath).empty());
    }
}

TEST_F(DeleteCommand, FailureStopsAndLosesNothing) {
    TMSTreeNode* a = Link(Root, "A");
    TMSTreeNode* b = Link(Root, "B");
    TMSTreeNode* c = Link(Root, "C");
    Results.Record("\\A.url", imgLinkOk);
    Results.Record("\\B.url", imgLinkBroken);
    Results.Record("\\C.url", imgLinkOk);
    // B's file went away behind the tree's back, so the trash cannot take it.
    fs::remove(Disk.pathOf("B.url"));

    EXPECT_EQ(DeleteItems(Scope, Items, {a, b, c}, Dialogs), 1);

    EXPECT_EQ(Errors, std::vector<std::string>{MsgDeleteError});
    EXPECT_EQ(Texts(Root), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(fs::exists(Disk.pathOf("C.url")));
    EXPECT_TRUE(fs::exists(Disk.pathOf("A.url")));
    EXPECT_FALSE(Results.LookUp("\\C.url"));
    EXPECT_EQ(Results.LookUp("\\B.url"), imgLinkBroken);
    EXPECT_EQ(Results.LookUp("\\A.url"), imgLinkOk);
}

TEST_F(DeleteCommand, CancelOrTheRootChangesNothing) {
    TMSTreeNode* a = Link(Root, "A");
    Results.Record("\\A.url", imgLinkOk);
    const auto before = Listing(FavoritesPath);

    Answer = false;
    EXPECT_EQ(DeleteItems(Scope, Items, {a}, Dialogs), 0);
    EXPECT_TRUE(Errors.empty());

    Answer = true;
    EXPECT_EQ(DeleteItems(Scope, Items, {a, Root}, Dialogs), 0);
    EXPECT_EQ(Errors, std::vector<std::string>{MsgDeleteError});

    EXPECT_EQ(Questions.size(), 2u);
    EXPECT_EQ(Listing(FavoritesPath), before);
    EXPECT_EQ(Texts(Root), std::vector<std::string>{"A"});
    EXPECT_EQ(Results.LookUp("\\A.url"), imgLinkOk);
}

// ---- move

class MoveCommand : public FavoritesFixture {
protected:
    void SetUp() override {
        news = Folder(Root, "News");
        daily = Link(news, "Daily");
        tech = Folder(Root, "Tech");
        blog = Link(tech, "Blog");
        top = Link(Root, "Top");
        Results.Record("\\News\\Daily.url", imgLinkBroken);
    }
    TMSTreeNode* news = nullptr;
    TMSTreeNode* daily = nullptr;
    TMSTreeNode* tech = nullptr;
    TMSTreeNode* blog = nullptr;
    TMSTreeNode* top = nullptr;
};

TEST_F(MoveCommand, DropTargetsAndTheNewPlace) {
    // Onto a folder: the last of its children, the file in it, the verdict with it.
    TMSTreeNode* moved = DropItem(Scope, Items, tech, daily, Dialogs);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Texts(tech), (std::vector<std::string>{"Blog", "Daily"}));
    EXPECT_TRUE(Texts(news).empty());
    EXPECT_TRUE(fs::exists(Disk.pathOf("Tech/Daily.url")));
    EXPECT_FALSE(fs::exists(Disk.pathOf("News/Daily.url")));
    EXPECT_EQ(Results.LookUp("\\Tech\\Daily.url"), imgLinkBroken);
    EXPECT_FALSE(Results.LookUp("\\News\\Daily.url"));
    EXPECT_EQ(moved->ImageIndex(), imgLinkBroken);
    EXPECT_EQ(moved->SelectedIndex(), imgLinkBroken);

    // Onto a link: that link's folder, at its end, not next to it.
    Link(news, "Weekly");
    moved = DropItem(Scope, Items, news->GetFirstChild(), moved, Dialogs);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Texts(news), (std::vector<std::string>{"Weekly", "Daily"}));
    EXPECT_EQ(Results.LookUp("\\News\\Daily.url"), imgLinkBroken);

    // Onto the root, then a link without a verdict onto a link at the top level: both into the
    // Favorites folder itself, keyed "\name.url".
    moved = DropItem(Scope, Items, Root, moved, Dialogs);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(fs::exists(Disk.pathOf("Daily.url")));
    EXPECT_EQ(Results.LookUp("\\Daily.url"), imgLinkBroken);
    moved = DropItem(Scope, Items, top, blog, Dialogs);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->ImageIndex(), imgLinkUnchecked);
    EXPECT_TRUE(fs::exists(Disk.pathOf("Blog.url")));
    EXPECT_EQ(Texts(Root), (std::vector<std::string>{"News", "Tech", "Top", "Daily", "Blog"}));
    EXPECT_EQ(Results.Count(), 1);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MoveCommand, NeverReplacesAndNeverMovesInPlace) {
    Disk.createFile("Tech/Daily.url", "the other bookmark");
    Link(news, "Sibling");
    const auto before = Listing(FavoritesPath);
    const auto newsBefore = Texts(news);

    // A name clash in the target, then drops into the folder that already holds the link: on
    // the folder, on a sibling, on the link itself.
    for (TMSTreeNode* target : {tech, news, news->GetLastChild(), daily}) {
        Errors.clear();
        EXPECT_EQ(DropItem(Scope, Items, target, daily, Dialogs), nullptr) << target->Text();
        EXPECT_EQ(Errors, std::vector<std::string>{MsgMoveError}) << target->Text();
    }
    EXPECT_EQ(Listing(FavoritesPath), before);
    EXPECT_EQ(Texts(news), newsBefore);
    EXPECT_EQ(Texts(tech), std::vector<std::string>{"Blog"});
    EXPECT_EQ(Results.LookUp("\\News\\Daily.url"), imgLinkBroken);
    EXPECT_FALSE(Results.LookUp("\\Tech\\Daily.url"));
}

TEST_F(MoveCommand, FoldersAreNeverDragged) {
    const auto before = Listing(FavoritesPath);
    EXPECT_FALSE(CanDragItem(news));
    EXPECT_FALSE(CanDragItem(Root));
    EXPECT_FALSE(CanDragItem(nullptr));
    EXPECT_TRUE(CanDragItem(daily));
    for (TMSTreeNode* target : {tech, blog, Root})
        EXPECT_EQ(DropItem(Scope, Items, target, news, Dialogs), nullptr);
    EXPECT_FALSE(MoveItem(Scope, tech, news, Dialogs));
    EXPECT_EQ(Listing(FavoritesPath), before);
    EXPECT_EQ(Texts(Root), (std::vector<std::string>{"News", "Tech", "Top"}));
}

TEST_F(MoveCommand, IntoAFolderNotListedYetGoesAfterItsPlaceholder) {
    TMSTreeNode* later = Folder(Root, "Later");
    Items.AddChild(later, "mosswick_temp_node");
    Disk.createFile("Later/Already.url", "x");

    ASSERT_NE(DropItem(Scope, Items, later, daily, Dialogs), nullptr);

    // The placeholder stays first, so the first expansion still lists the folder from disk.
    EXPECT_EQ(Texts(later), (std::vector<std::string>{"mosswick_temp_node", "Daily"}));
    EXPECT_TRUE(fs::exists(Disk.pathOf("Later/Daily.url")));
    EXPECT_EQ(Results.LookUp("\\Later\\Daily.url"), imgLinkBroken);
}

// ---- history and exclusions

// A link's history follows it as its verdict does; an exclusion follows its item, a folder's
// with those of everything below it, and a delete takes them away.
TEST_F(FavoritesFixture, HistoryAndExclusionsFollowRenameMoveAndDelete) {
    TLinkHistory history;
    TExclusions exclusions;
    const TFavoritesScope scope{FavoritesPath, Root, Results, nullptr, &history, &exclusions};
    TMSTreeNode* intranet = Folder(Root, "Intranet");
    Link(intranet, "Wiki");
    TMSTreeNode* daily = Link(Folder(Root, "News"), "Daily");
    TMSTreeNode* shop = Link(Root, "Shop");
    for (const char* key : {"\\Intranet", "\\Intranet\\Wiki.url", "\\News\\Daily.url"})
        exclusions.Add(key);
    history.RecordCheck("\\News\\Daily.url", TLinkOutcome::loBroken, 100);
    history.RecordCheck("\\Shop.url", TLinkOutcome::loWorking, 100);

    std::string name = "Work";
    ASSERT_TRUE(RenameItem(scope, intranet, name, Dialogs));
    intranet->SetText(name);
    name = "Morning";
    ASSERT_TRUE(RenameItem(scope, daily, name, Dialogs));
    daily->SetText(name);
    EXPECT_EQ(exclusions.Keys(),
              (TExclusions::TKeys{"\\News\\Morning.url", "\\Work", "\\Work\\Wiki.url"}));
    EXPECT_NE(history.LookUp("\\News\\Morning.url"), nullptr);

    TMSTreeNode* moved = DropItem(scope, Items, intranet, daily, Dialogs);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->ImageIndex(), imgLinkUnsupported); // now inside an excluded folder
    EXPECT_TRUE(exclusions.Contains("\\Work\\Morning.url"));
    EXPECT_EQ(history.LookUp("\\Work\\Morning.url")->Outcome, TLinkOutcome::loBroken);

    ASSERT_EQ(DeleteItems(scope, Items, {intranet, shop}, Dialogs), 2);
    EXPECT_EQ(exclusions.Count(), 0);
    EXPECT_EQ(history.LookUp("\\Shop.url"), nullptr);
}

} // namespace
