// The Favorites store over a folder on disk: the item paths and addresses it reads for the
// checks, counting, and the close, which writes both data files step by step.
#include "datafiles/StatusFile.h"
#include "favorites/FavoritesStore.h"
#include "favorites/ResultsPruning.h"
#include "platform/Errors.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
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
    TFavoritesStore::TCloseFiles Files(bool StatusFileRead) const {
        return {Disk.pathOf("data/sv"), Disk.pathOf("data/st"), StatusFileRead};
    }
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
    TFavoritesStore Store{Items};
    std::vector<std::string> Failures;
};

TEST_F(FavoritesStore, ReadsItemPathsAddressesAndCounts) {
    Shortcut("News/Daily.url", "http://example.org/daily");
    Shortcut("top.url", "http://example.org/");
    Disk.createFile("Favorites/readme.txt");
    EXPECT_EQ(Store.RootNode(), nullptr);
    EXPECT_EQ(Store.CountItems(), 3);

    TMSTreeNode* root = Store.Refresh({false, true, false}); // listed in full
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

// Each data file is its own step: a snapshot that cannot be written is reported and the status
// file is still written, without the verdicts of links whose files are gone.
TEST_F(FavoritesStore, TheCloseWritesEachFileOnItsOwn) {
    Shortcut("a.url", "http://a/");
    Store.Refresh({});
    Store.CheckResults().Record("\\a.url", 1);
    Store.CheckResults().Record("\\gone.url", 2);
    Disk.createDir("data/sv"); // a folder where the snapshot should go

    Store.Close(Files(true), Runner());

    ASSERT_EQ(Failures.size(), 1u);
    EXPECT_NE(Failures[0].find("Cannot create file"), std::string::npos);
    TCheckResults written;
    LoadCheckResults(written, Disk.pathOf("data/st"));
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
    SaveCheckResults(earlier, Disk.pathOf("data/st"));
    Store.CheckResults().Record("\\b.url", 1);

    for (const bool read : {false, true}) {
        SCOPED_TRACE(read ? "read at the start" : "not read");
        Store.Close(Files(read), Runner());
        TCheckResults written;
        LoadCheckResults(written, Disk.pathOf("data/st"));
        EXPECT_EQ(EntriesOf(written), (TEntryList{{"\\a.url", 2}, {"\\b.url", 1}}));
        EXPECT_TRUE(Failures.empty());
    }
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

} // namespace
