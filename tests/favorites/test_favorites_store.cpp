// The Favorites store over a folder on disk: the item paths and addresses it reads for the
// checks, counting, the walks that list folders themselves, and its data files: read at the
// start, written at the close step by step.
#include "core/LinkImage.h"
#include "datafiles/ExclusionsFile.h"
#include "datafiles/HistoryFile.h"
#include "datafiles/ReasonsFile.h"
#include "datafiles/StatusFile.h"
#include "favorites/BrokenLinks.h"
#include "favorites/CheckReport.h"
#include "favorites/DuplicateLinks.h"
#include "favorites/FavoritesStore.h"
#include "favorites/MoveItem.h"
#include "favorites/RenameDelete.h"
#include "favorites/ResultsPruning.h"
#include "platform/Errors.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mosswick::test::readBytes;
using mosswick::test::TempFolder;
using TEntryList = std::vector<std::pair<std::string, std::int32_t>>;

TEntryList EntriesOf(const TCheckResults& Results) {
    return {Results.begin(), Results.end()};
}

class FavoritesStore : public ::testing::Test {
protected:
    FavoritesStore() { Store.SetFavoritesPath(Disk.pathOf("Favorites")); }
    void Shortcut(const std::string& Relative, const std::string& Url) {
        Disk.createFile("Favorites/" + Relative, "[InternetShortcut]\r\nURL=" + Url + "\r\n");
    }
    TMSTreeNode* Listed(const std::string& Name) {
        for (TMSTreeNode* node = Store.RootNode(); node; node = node->GetNext())
            if (node->Text() == Name)
                return node;
        return nullptr;
    }
    std::string DataFile(const char* Name) const { return Disk.pathOf("data/") + Name; }
    // Runs every step of the close, noting the text of each that failed.
    TFavoritesStore::TStepRunner Runner() {
        return [this](const std::function<void()>& Step) {
            try {
                Step();
            } catch (const std::exception& error) {
                Failures.push_back(error.what());
            }
        };
    }

    TempFolder Disk;
    TMSTreeNodes Items;
    TFavoritesStore Store{Items, Disk.pathOf("data")};
    std::vector<std::string> Failures;
};

TEST_F(FavoritesStore, ReadsItemPathsAddressesAndCounts) {
    Shortcut("News/Daily.url", "http://example.org/daily");
    Shortcut("top.url", "http://example.org/");
    Disk.createFile("Favorites/readme.txt");
    EXPECT_EQ(Store.RootNode(), nullptr);
    EXPECT_EQ(Store.CountItems(), 3);

    TMSTreeNode* root = Store.RefreshInFull(); // listed in full
    EXPECT_EQ(root, Store.RootNode());
    EXPECT_FALSE(Store.TreeMissesItems(Store.CountItems()));
    EXPECT_EQ(Store.ItemPath(Listed("Daily")), "\\News\\Daily.url");
    EXPECT_EQ(Store.ItemPath(Listed("News")), "\\News");
    EXPECT_EQ(Store.ReadURL(Listed("Daily")), "http://example.org/daily");
    EXPECT_EQ(Store.ReadURL(Listed("News")), "");
    EXPECT_EQ(Store.ReadURL(root), "");

    // Listed in full: root, News, Daily, top, readme. More links than that on disk, and the
    // listing is known to be short.
    for (const char* name : {"a", "b", "c"})
        Shortcut(std::string("News/") + name + ".url", "http://example.org/");
    EXPECT_TRUE(Store.TreeMissesItems(Store.CountItems()));
}

// "Check all" must reach every link: a tree whose unlisted folders hold fewer links than the
// tree has items (each folder and its placeholder count) still misses those links.
TEST_F(FavoritesStore, AnUnlistedFolderMeansTheTreeMissesItems) {
    for (const char* folder : {"A", "B", "C", "D"})
        Disk.createDir(std::string("Favorites/") + folder);
    Shortcut("A/one.url", "http://example.org/1");
    Shortcut("B/two.url", "http://example.org/2");
    Store.Refresh(); // root, four folders, four placeholders: 9 items, 2 links
    ASSERT_LT(Store.CountItems(), Store.Items().Count());
    EXPECT_TRUE(Store.TreeMissesItems(Store.CountItems()));

    Store.RefreshInFull(); // listed in full
    EXPECT_FALSE(Store.TreeMissesItems(Store.CountItems()));
}

// Each data file is its own step: a snapshot that cannot be written is reported and the status
// file is still written, without the verdicts of links whose files are gone.
TEST_F(FavoritesStore, TheCloseWritesEachFileOnItsOwn) {
    Shortcut("a.url", "http://a/");
    Store.Refresh();
    Store.CheckResults().Record("\\a.url", 1);
    Store.CheckResults().Record("\\gone.url", 2);
    Disk.createDir("data/" + std::string(SnapshotFileName)); // a folder where it should go

    Store.Close(Runner());

    ASSERT_EQ(Failures.size(), 1u);
    EXPECT_NE(Failures[0].find("Cannot create file"), std::string::npos);
    TCheckResults written;
    LoadCheckResults(written, DataFile(StatusFileName));
    EXPECT_EQ(EntriesOf(written), (TEntryList{{"\\a.url", 1}}));
}

// A start that never read the status file keeps what it holds: its verdicts join this run's,
// which win where both know a link.
TEST_F(FavoritesStore, TheCloseKeepsAStatusFileItNeverRead) {
    Shortcut("a.url", "http://a/");
    Shortcut("b.url", "http://b/");
    Disk.createDir("data");
    TCheckResults earlier;
    earlier.Record("\\a.url", 2);
    earlier.Record("\\b.url", 2);
    SaveCheckResults(earlier, DataFile(StatusFileName));
    Store.CheckResults().Record("\\b.url", 1);

    for (const bool read : {false, true}) {
        SCOPED_TRACE(read ? "read at the start" : "not read");
        if (read)
            Store.LoadStatus(); // as the start reads it
        Store.Close(Runner());
        TCheckResults written;
        LoadCheckResults(written, DataFile(StatusFileName));
        EXPECT_EQ(EntriesOf(written), (TEntryList{{"\\a.url", 2}, {"\\b.url", 1}}));
        EXPECT_TRUE(Failures.empty());
    }
}

TCheckReason ReasonWithStatus(int Status) {
    TCheckReason reason;
    reason.Kind = TReasonKind::rkWebStatus;
    reason.Status = Status;
    reason.CheckedAt = 1700000000;
    return reason;
}

// The reasons go where the verdicts go: along with a rename and a move, away with a delete and
// with a file deleted behind the program's back, and through the close into the next start.
TEST_F(FavoritesStore, ReasonsFollowRenameMoveDeleteAndARestart) {
    for (const char* name :
         {"News/Daily.url", "News/Gone.url", "Old.url", "Outside.url", "Archive/keep.url"})
        Shortcut(name, "http://example.org/");
    Store.RefreshInFull();
    int status = 400;
    for (const char* key :
         {"\\News\\Daily.url", "\\News\\Gone.url", "\\Old.url", "\\Outside.url"}) {
        Store.CheckResults().Record(key, 2);
        Store.CheckReasons().Record(key, ReasonWithStatus(++status));
    }
    const TTidyDialogs dialogs{[](const std::string&) {}, [](const std::string&) { return true; }};

    std::string newName = "Renamed";
    ASSERT_TRUE(RenameItem(Store.Scope(), Listed("Old"), newName, dialogs));
    ASSERT_TRUE(DropItem(Store.Scope(), Items, Listed("Archive"), Listed("Daily"), dialogs));
    ASSERT_EQ(DeleteItems(Store.Scope(), Items, {Listed("Gone")}, dialogs), 1);
    std::filesystem::remove(Disk.pathOf("Favorites/Outside.url"));
    Disk.createDir("data");
    Store.Close(Runner());
    EXPECT_TRUE(Failures.empty());

    TMSTreeNodes nextItems;
    TFavoritesStore next{nextItems, Disk.pathOf("data")};
    next.LoadReasons();
    std::vector<std::pair<std::string, int>> statuses;
    for (const auto& [key, reason] : next.CheckReasons().Entries())
        statuses.emplace_back(key, reason.Status);
    EXPECT_EQ(statuses, (std::vector<std::pair<std::string, int>>{{"\\Archive\\Daily.url", 401},
                                                                  {"\\Renamed.url", 403}}));
    ASSERT_NE(next.CheckReasons().LookUp("\\renamed.URL"), nullptr);
    EXPECT_EQ(next.CheckReasons().LookUp("\\renamed.URL")->CheckedAt, 1700000000);
}

// A blocked link is stored as broken in the status file and the snapshot, as those files have
// always known links; the reasons file tells it apart, so the next start shows it blocked
// again, and neither gathering nor the report takes it for broken.
TEST_F(FavoritesStore, ABlockedLinkIsStoredAsBrokenAndComesBackBlocked) {
    for (const char* name : {"Wall.url", "Dead.url", "Fine.url"})
        Shortcut(name, "http://example.org/");
    TCheckReason refused = ReasonWithStatus(403);
    refused.Signal = TAnswerSignal::asRefused;
    Store.CheckResults().Record("\\Wall.url", imgLinkBlocked);
    Store.CheckReasons().Record("\\Wall.url", refused);
    Store.CheckResults().Record("\\Dead.url", imgLinkBroken);
    Store.CheckReasons().Record("\\Dead.url", ReasonWithStatus(404));
    Store.CheckResults().Record("\\Fine.url", imgLinkOk);
    Store.Refresh(); // puts the verdicts on the links
    ASSERT_EQ(Listed("Wall")->ImageIndex(), imgLinkBlocked);
    Disk.createDir("data");
    Store.Close(Runner());
    ASSERT_TRUE(Failures.empty());

    TCheckResults stored;
    LoadCheckResults(stored, DataFile(StatusFileName));
    EXPECT_EQ(EntriesOf(stored),
              (TEntryList{{"\\Dead.url", 2}, {"\\Fine.url", 1}, {"\\Wall.url", 2}}));

    TMSTreeNodes nextItems;
    TFavoritesStore next{nextItems, Disk.pathOf("data")};
    next.SetFavoritesPath(Disk.pathOf("Favorites"));
    ASSERT_TRUE(next.LoadSnapshot());
    const auto shown = [&](const std::string& Name) {
        for (TMSTreeNode* node = next.RootNode(); node; node = node->GetNext())
            if (node->Text() == Name)
                return node->ImageIndex();
        return -1;
    };
    EXPECT_EQ(shown("Wall"), imgLinkBroken); // what the snapshot holds
    next.LoadStatus();
    next.LoadReasons();
    EXPECT_EQ(shown("Wall"), imgLinkBlocked);
    EXPECT_EQ(shown("Dead"), imgLinkBroken);
    EXPECT_EQ(next.CheckResults().LookUp("\\Wall.url"), imgLinkBlocked);

    const auto broken = GatherBrokenLinks(next);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0]->Text(), "Dead");
    const std::string report = CheckReportText(next);
    EXPECT_NE(report.find("\\Wall.url,http://example.org/,Blocked,"
                          "blocked: the site refused an automated check (403 Forbidden); open it "
                          "to see,"),
              std::string::npos)
        << report;
}

// Gathering the broken links lists the folders they are in, however deep and however many of
// them were never opened, and leaves out links that work.
TEST_F(FavoritesStore, GatheringFindsBrokenLinksInFoldersNotListedYet) {
    Shortcut("Top.url", "http://a/");
    Shortcut("News/Daily.url", "http://a/");
    Shortcut("News/Deep/Old.url", "http://a/");
    Shortcut("News/Deep/Fine.url", "http://a/");
    Shortcut("Never/Opened.url", "http://a/");
    Store.Refresh(); // the top level only; each folder holds its placeholder
    Store.CheckResults().Record("\\Top.url", 2);
    Store.CheckResults().Record("\\News\\Deep\\Old.url", 2);
    Store.CheckResults().Record("\\News\\Deep\\Fine.url", 1);
    Store.CheckResults().Record("\\Missing\\Gone.url", 2); // no folder of that name any more
    Store.Refresh();                                       // puts the verdict back on Top

    const auto broken = GatherBrokenLinks(Store);
    std::vector<std::string> found;
    for (TMSTreeNode* node : broken)
        found.push_back(Store.ItemPath(node));
    std::sort(found.begin(), found.end()); // document order follows the folder's listing
    EXPECT_EQ(found, (std::vector<std::string>{"\\News\\Deep\\Old.url", "\\Top.url"}));
    EXPECT_EQ(Listed("Fine")->ImageIndex(), 1);
    // The folders on the way are open; one without a broken link is left unlisted and closed.
    EXPECT_TRUE(Listed("Deep")->Expanded());
    EXPECT_TRUE(IsPlaceholder(Listed("Never")->GetFirstChild()));
    EXPECT_FALSE(Listed("Never")->Expanded());
}

// Stands for the tree control: counts how often a listing asks whether a node may expand.
class TExpandingCounter : public TMSTreeViewHost {
public:
    int Asked = 0;
    bool CanExpand(TMSTreeNode* /*Node*/) override {
        ++Asked;
        return true;
    }
};

// The walks list the folders they need through the store and show them open without the
// expanding event; the verdicts go back on what they list.
TEST_F(FavoritesStore, WalksListAndOpenFoldersThemselves) {
    Shortcut("A/B/deep.url", "http://a/");
    Shortcut("A/top.url", "http://a/");
    Shortcut("C/c.url", "http://a/");
    Shortcut("D/d.url", "http://a/");
    TExpandingCounter tree;
    TMSTreeNodes items(&tree);
    TFavoritesStore store(items);
    store.SetFavoritesPath(Disk.pathOf("Favorites"));
    store.CheckResults().Record("\\A\\B\\deep.url", imgLinkBroken);
    store.CheckResults().Record("\\C\\c.url", imgLinkOk);
    store.CheckResults().Record("\\D\\d.url", imgLinkBroken);
    TMSTreeNode* root = store.Refresh();
    EXPECT_TRUE(root->Expanded());
    const auto child = [](const TMSTreeNode* Node, const std::string& Text) {
        for (TMSTreeNode* c = Node->GetFirstChild(); c; c = c->GetNextSibling())
            if (c->Text() == Text)
                return c;
        return static_cast<TMSTreeNode*>(nullptr);
    };

    // "Expand node full": every level listed and open.
    TMSTreeNode* a = child(root, "A");
    store.ExpandFull(a);
    ASSERT_NE(child(a, "B"), nullptr);
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(child(a, "B")->Expanded());
    EXPECT_EQ(child(child(a, "B"), "deep")->ImageIndex(), imgLinkBroken);

    // Gathering opens the folders on the way to each broken link, and no other.
    const std::vector<TMSTreeNode*> broken = GatherBrokenLinks(store);
    EXPECT_EQ(broken.size(), 2u);
    EXPECT_TRUE(child(root, "D")->Expanded());
    EXPECT_TRUE(IsPlaceholder(child(root, "C")->GetFirstChild()));

    // Looking for duplicates lists the rest and leaves it closed.
    GatherDuplicateLinks(store);
    EXPECT_EQ(child(child(root, "C"), "c")->ImageIndex(), imgLinkOk);
    EXPECT_FALSE(child(root, "C")->Expanded());

    EXPECT_EQ(tree.Asked, 0);
}

// The store's three data files carry the tree, the verdicts and the reasons from one run to the
// next: a start without a snapshot lists the folder's top level; the close writes all three; the
// next start shows the snapshot with what it remembers.
TEST_F(FavoritesStore, TheDataFilesCarryARunIntoTheNext) {
    Shortcut("News/Daily.url", "http://a/");
    Disk.createDir("data");
    EXPECT_FALSE(Store.Start(Runner()));
    ASSERT_NE(Listed("News"), nullptr);
    EXPECT_TRUE(IsPlaceholder(Listed("News")->GetFirstChild()));
    Store.CheckResults().Record("\\News\\Daily.url", imgLinkBroken);
    Store.CheckReasons().Record("\\News\\Daily.url", ReasonWithStatus(404));
    Store.OpenFolder(Listed("News"));
    EXPECT_EQ(Listed("Daily")->ImageIndex(), imgLinkBroken);
    Store.Close(Runner());
    for (const char* name : {SnapshotFileName, StatusFileName, ReasonsFileName})
        EXPECT_TRUE(std::filesystem::is_regular_file(DataFile(name))) << name;

    TMSTreeNodes nextItems;
    TFavoritesStore next{nextItems, Disk.pathOf("data")};
    next.SetFavoritesPath(Disk.pathOf("Favorites"));
    EXPECT_TRUE(next.Start(Runner()));
    EXPECT_TRUE(Failures.empty());
    EXPECT_EQ(next.RootNode()->GetFirstChild()->GetFirstChild()->ImageIndex(), imgLinkBroken);
    EXPECT_EQ(next.CheckResults().LookUp("\\News\\Daily.url"), imgLinkBroken);
    ASSERT_NE(next.CheckReasons().LookUp("\\News\\Daily.url"), nullptr);
    EXPECT_EQ(next.CheckReasons().LookUp("\\News\\Daily.url")->Status, 404);
}

TEST(ResultsPruning, DropsWhatIsNoLongerAFile) {
    TempFolder favorites;
    favorites.createFile("Top.url", "[InternetShortcut]\r\nURL=http://a/\r\n");
    favorites.createFile("Media/News/Daily.url");
    favorites.createDir("Folder.url");
    std::filesystem::create_symlink(favorites.pathOf("gone.url"), favorites.pathOf("Dangling.url"));

    TCheckResults results;
    for (const char* key : {"\\Top.url", "\\Media\\News\\Daily.url", "\\Folder.url",
                            "\\Dangling.url", "\\Deleted.url", "\\Media\\Deleted.url"})
        results.Record(key, 1);
    PruneCheckResults(results, favorites.path());
    EXPECT_EQ(EntriesOf(results), (TEntryList{{"\\Media\\News\\Daily.url", 1}, {"\\Top.url", 1}}));
}

// The history and the exclusions go through the close into the next start: the history of
// links whose verdict is gone, and the exclusions of items no longer on disk, are dropped; the
// entries of a file this run never read join this run's.
TEST_F(FavoritesStore, HistoryAndExclusionsLastFromOneRunToTheNext) {
    Shortcut("a.url", "http://a/");
    Shortcut("Intranet/b.url", "http://b/");
    Disk.createDir("data");
    TExclusions earlier;
    earlier.Add("\\Intranet");
    earlier.Add("\\Gone");
    SaveExclusionsFile(earlier, DataFile(ExclusionsFileName));
    TCheckReason worked = ReasonWithStatus(200);
    for (const char* key : {"\\a.url", "\\gone.url"}) {
        Store.CheckResults().Record(key, 1);
        Store.RecordCheck(key, 1, worked);
        Store.RecordCheck(key, 1, worked);
    }

    Store.Exclusions().Add("\\a.url"); // the file is not read: its entries join at the close

    Store.Close(Runner());
    EXPECT_TRUE(Failures.empty());

    TMSTreeNodes nextItems;
    TFavoritesStore next{nextItems, Disk.pathOf("data")};
    next.LoadHistory();
    next.LoadExclusions();
    ASSERT_EQ(next.History().Count(), 1);
    EXPECT_EQ(*next.History().LookUp("\\a.url"),
              (TLinkHistoryEntry{TLinkOutcome::loWorking, 1700000000, 2, 1700000000, 1700000000}));
    EXPECT_EQ(next.Exclusions().Keys(), (TExclusions::TKeys{"\\Intranet", "\\a.url"}));
}

// A history or exclusions file that cannot be read costs one message at the start, which goes
// on with the rest; the close keeps the file as "<name>.bad", links and all, and writes a good
// one in its place.
TEST_F(FavoritesStore, AnUnreadableHistoryOrExclusionsFileIsKeptAsBad) {
    namespace fs = std::filesystem;
    Shortcut("a.url", "http://a/");
    const std::string notes = Disk.createFile("notes.txt", "my own notes\n");
    const auto isHistory = [](const std::string& Path) { return Path.ends_with(HistoryFileName); };
    const struct {
        const char* What;
        std::function<void(const std::string& Path)> Spoil;
    } cases[] = {
        {"corrupt", [&](const std::string& Path) { Disk.createFile(Path, "\x01\x02junk\n"); }},
        {"cut short",
         [&](const std::string& Path) {
             Disk.createFile(Path, isHistory(Path) ? "Mosswick link history 1\n\\a.url\t1"
                                                   : "Mosswick exclusions 1\n\\a");
         }},
        {"of a later version",
         [&](const std::string& Path) {
             Disk.createFile(Path, isHistory(Path) ? "Mosswick link history 2\n"
                                                   : "Mosswick exclusions 2\n");
         }},
        {"a link to another file",
         [&](const std::string& Path) { fs::create_symlink(notes, Disk.pathOf(Path)); }},
    };
    for (const char* name : {HistoryFileName, ExclusionsFileName}) {
        const std::string file = std::string("data/") + name;
        for (const auto& c : cases) {
            SCOPED_TRACE(file + ", " + c.What);
            fs::remove_all(Disk.pathOf("data"));
            Disk.createDir("data");
            {
                TMSTreeNodes items;
                TFavoritesStore first{items, Disk.pathOf("data")};
                first.SetFavoritesPath(Disk.pathOf("Favorites"));
                first.Refresh();
                first.Close(Runner()); // a snapshot, so that the start reads every file
            }
            fs::remove(Disk.pathOf(file));
            c.Spoil(file);
            const std::string spoilt = readBytes(Disk.pathOf(file));
            const bool wasLink = fs::is_symlink(Disk.pathOf(file));
            TMSTreeNodes items;
            TFavoritesStore store{items, Disk.pathOf("data")};
            store.SetFavoritesPath(Disk.pathOf("Favorites"));
            Failures.clear();
            EXPECT_TRUE(store.Start(Runner()));
            EXPECT_EQ(Failures.size(), 1u);
            EXPECT_NE(store.RootNode(), nullptr);
            store.Exclusions().Add("\\a.url");
            Failures.clear();
            store.Close(Runner());

            EXPECT_TRUE(Failures.empty());
            EXPECT_EQ(readBytes(Disk.pathOf(file) + ".bad"), spoilt);
            EXPECT_EQ(fs::is_symlink(Disk.pathOf(file) + ".bad"), wasLink);
            EXPECT_EQ(readBytes(notes), "my own notes\n");
            EXPECT_FALSE(fs::is_symlink(Disk.pathOf(file)));
            TLinkHistory history;
            TExclusions exclusions;
            EXPECT_NO_THROW(LoadHistoryFile(history, DataFile(HistoryFileName)));
            EXPECT_NO_THROW(LoadExclusionsFile(exclusions, DataFile(ExclusionsFileName)));
            EXPECT_EQ(exclusions.Keys(), (TExclusions::TKeys{"\\a.url"}));
        }
    }
}

} // namespace

// A folder lists in one order however it is reached: at the start, on opening, after a refresh,
// listed in full as a check of all links lists it, and from the snapshot of the next run.
TEST_F(FavoritesStore, AFolderShowsInOneOrderAfterRefreshAndRestart) {
    const std::vector<std::string> links = {"apple",   "cherry", "ähnlich", "zulu",   "123",
                                            "ostrich", "Émile",  "ß",       "Readme", "README"};
    const std::vector<std::string> folders = {"Banana",  "Äpfel",  "Zebra",      "10 Links",
                                              "2 Links", "_under", "Éclair dir", "Ösen",
                                              "über",    "Ω omega"};
    for (const std::string& name : links)
        Shortcut("Mixed/" + name + ".url", "http://example.org/");
    for (const std::string& name : folders)
        Disk.createDir("Favorites/Mixed/" + name);
    const std::vector<std::string> expected = {
        "10 Links",   "123",    "2 Links", "apple", "Banana", "cherry",  "ostrich",
        "README",     "Readme", "Zebra",   "zulu",  "_under", "ähnlich", "Äpfel",
        "Éclair dir", "Émile",  "Ösen",    "über",  "ß",      "Ω omega"};
    const auto shown = [](const TFavoritesStore& Shown) {
        std::vector<std::string> texts;
        const TMSTreeNode* mixed = Shown.RootNode()->GetFirstChild();
        for (const TMSTreeNode* child = mixed->GetFirstChild(); child;
             child = child->GetNextSibling())
            texts.push_back(child->Text());
        return texts;
    };

    Disk.createDir("data");
    EXPECT_FALSE(Store.Start(Runner()));
    Store.OpenFolder(Listed("Mixed"));
    EXPECT_EQ(shown(Store), expected);
    Store.Refresh();
    Store.OpenFolder(Listed("Mixed"));
    EXPECT_EQ(shown(Store), expected);
    Store.RefreshInFull();
    EXPECT_EQ(shown(Store), expected);
    Store.Close(Runner());

    TMSTreeNodes nextItems;
    TFavoritesStore next{nextItems, Disk.pathOf("data")};
    next.SetFavoritesPath(Disk.pathOf("Favorites"));
    EXPECT_TRUE(next.Start(Runner())); // from the snapshot
    EXPECT_EQ(shown(next), expected);
    next.Refresh();
    next.OpenFolder(next.RootNode()->GetFirstChild());
    EXPECT_EQ(shown(next), expected);
    EXPECT_TRUE(Failures.empty());
}
