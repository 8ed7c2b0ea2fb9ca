// The main window over folders and data files of hostile shapes: a start always shows its window
// at once, "Expand node full" keeps the window answering on a deep tree, and a data file the
// start could not read is kept beside the new one instead of being written over.
#include "app/MainWindow.h"
#include "datafiles/ReasonsFile.h"
#include "datafiles/StatusFile.h"
#include "datafiles/TreeSnapshot.h"
#include "tests/app/FavoritesFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"
#include "tests/support/FolderShapes.h"
#include "tests/support/PumpUntil.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace mosswick::test;

namespace {

using TClock = std::chrono::steady_clock;

class HostileInput : public TFavoritesFixture {
protected:
    std::unique_ptr<TMainWindow> Show() {
        auto form = std::make_unique<TMainWindow>(nullptr, Data);
        form->show();
        return form;
    }
    std::string DataFile(const std::string& Name) const { return Data + "/" + Name; }
    std::string Title(const TMainWindow& Form) const { return Form.windowTitle().toStdString(); }

    TModalWatcher Boxes;
};

// The longest stretch in which the event loop did not run while Work ran, as a ticking timer
// sees it (the start and the end count as ticks).
TClock::duration LongestSilence(const std::function<void()>& Work) {
    std::vector<TClock::time_point> ticks{TClock::now()};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(TClock::now()); });
    timer.start(5);
    Work();
    ticks.push_back(TClock::now());
    TClock::duration longest{};
    for (std::size_t i = 1; i < ticks.size(); ++i)
        longest = std::max(longest, ticks[i] - ticks[i - 1]);
    return longest;
}

TEST_F(HostileInput, ADiamondOfLinksOrALinkToTheRootStillShowsTheWindowWithinASecond) {
    struct TShape {
        const char* Name;
        std::function<void()> Make;
        const char* TitleAfterCount; // nil: the count is not waited for
    };
    const TShape shapes[] = {
        {"a diamond of 24 levels",
         [&] { mosswick::test::MakeDiamond(Favorites, Disk.pathOf("levels"), 24); },
         "Bookmarks  : 25 items"},
        {"a link to the root", [&] { fs::create_directory_symlink("/", Favorites + "/all"); },
         nullptr},
    };
    for (const TShape& shape : shapes) {
        SCOPED_TRACE(shape.Name);
        fs::remove_all(Favorites);
        fs::create_directory(Favorites);
        shape.Make();

        const auto begun = TClock::now();
        auto form = Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_LT(TClock::now() - begun, 1s);
        EXPECT_TRUE(Boxes.Seen.empty());
        EXPECT_FALSE(form->StartingUp());
        EXPECT_NE(Child(form->Store().RootNode(), shape.TitleAfterCount ? "a" : "all"), nullptr);

        // A refresh meanwhile begins the count again, and does not wait for it either.
        const auto refreshed = TClock::now();
        ButtonOf(*form, "refresh")->click();
        EXPECT_LT(TClock::now() - refreshed, 1s);

        if (shape.TitleAfterCount) {
            EXPECT_TRUE(PumpUntil([&] { return Title(*form) == shape.TitleAfterCount; }))
                << Title(*form);
        }
        // A window that goes stops its count rather than waiting for the whole disk.
        const auto closing = TClock::now();
        form.reset();
        EXPECT_LT(TClock::now() - closing, 1s);
    }
}

TEST_F(HostileInput, ExpandFullOverTwoThousandNestedFoldersKeepsTheWindowAnswering) {
    constexpr int depth = 2000;
    // Two bytes a level: the deepest path stays within what the system takes as one path.
    ASSERT_LT(Favorites.size() + 2 * depth + 10, 4096u);
    ASSERT_TRUE(mosswick::test::MakeNestedFolders(Favorites, depth));
    auto form = Show();
    TreeOf(*form)->SetSelected(form->Store().RootNode());

    const auto begun = TClock::now();
    const TClock::duration silence =
        LongestSilence([&] { EntryOf(*form, "Expand node &full")->trigger(); });
    EXPECT_LT(TClock::now() - begun, 2s);
    EXPECT_LT(silence, 100ms);

    TMSTreeNode* node = form->Store().RootNode();
    for (int level = 0; level < depth && node; ++level) {
        EXPECT_TRUE(node->Expanded()) << level;
        node = Child(node, "n");
    }
    ASSERT_NE(node, nullptr);
    EXPECT_NE(Child(node, "x"), nullptr);
}

TEST_F(HostileInput, ExpandFullOpensEachFolderOnDiskOnce) {
    mosswick::test::MakeDiamond(Favorites, Disk.pathOf("levels"), 24);
    auto form = Show();
    TreeOf(*form)->SetSelected(form->Store().RootNode());

    EntryOf(*form, "Expand node &full")->trigger();

    int files = 0;
    for (TMSTreeNode* node = form->Store().RootNode(); node; node = node->GetNext())
        files += node->Text() == "f";
    EXPECT_EQ(files, 25);
}

TEST_F(HostileInput, ADataFileTheStartCouldNotReadIsKeptAsBad) {
    const std::string notes = Disk.createFile("notes.txt", "my own notes\n");
    struct TCase {
        const char* Name;
        const char* File;
        std::function<void(const std::string& Path)> Spoil;
        const char* KeptBytes;
    };
    const TCase cases[] = {
        {"a corrupt snapshot", SnapshotFileName,
         [&](const std::string& Path) {
             Disk.createFile("data/" + fs::path(Path).filename().string() + ".bad", "an older one");
             Disk.createFile("data/" + fs::path(Path).filename().string(), "\x01\x02junk");
         },
         "\x01\x02junk"},
        {"a snapshot linked to another file", SnapshotFileName,
         [&](const std::string& Path) { fs::create_symlink(notes, Path); }, "my own notes\n"},
        {"a corrupt status file", StatusFileName,
         [&](const std::string& Path) {
             SaveSnapshotFile(TMSTreeNodes(), DataFile(SnapshotFileName));
             Disk.createFile("data/" + fs::path(Path).filename().string(), "\x01\x7f");
         },
         "\x01\x7f"},
        {"a status file linked to another file", StatusFileName,
         [&](const std::string& Path) {
             SaveSnapshotFile(TMSTreeNodes(), DataFile(SnapshotFileName));
             fs::create_symlink(notes, Path);
         },
         "my own notes\n"},
        {"a reasons file of a later kind", ReasonsFileName,
         [&](const std::string& Path) {
             SaveSnapshotFile(TMSTreeNodes(), DataFile(SnapshotFileName));
             Disk.createFile("data/" + fs::path(Path).filename().string(),
                             "Mosswick check reasons 9\n");
         },
         "Mosswick check reasons 9\n"},
    };
    File("a.url");
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        fs::remove_all(Data);
        fs::create_directory(Data);
        const std::string path = DataFile(test.File);
        test.Spoil(path);
        const bool wasLink = fs::is_symlink(path);
        Boxes.Seen.clear();

        auto form = Show();
        ASSERT_EQ(Boxes.Seen.size(), 1u); // the start tells what it could not read
        form->close();

        EXPECT_EQ(Boxes.Seen.size(), 1u); // and the close has nothing to report
        EXPECT_EQ(readBytes(path + ".bad"), test.KeptBytes);
        EXPECT_EQ(fs::is_symlink(path + ".bad"), wasLink);
        EXPECT_EQ(readBytes(notes), "my own notes\n");
        // The new file stands in the old one's place, a file of its own, and reads well.
        EXPECT_FALSE(fs::is_symlink(path));
        TMSTreeNodes items;
        TMSTreeNode* root = nullptr;
        TCheckResults results;
        TCheckReasons reasons;
        const std::string file = test.File;
        EXPECT_NO_THROW(file == SnapshotFileName ? (void)LoadSnapshotFile(items, path, root)
                        : file == StatusFileName ? LoadCheckResults(results, path)
                                                 : LoadReasonsFile(reasons, path));
    }
}

TEST_F(HostileInput, ALinkToAGoodDataFileIsStillWrittenThrough) {
    File("a.url");
    const std::string target = Disk.pathOf("elsewhere.txt");
    SaveSnapshotFile(TMSTreeNodes(), target);
    fs::create_symlink(target, DataFile(SnapshotFileName));

    auto form = Show();
    ButtonOf(*form, "refresh")->click(); // the folder's tree, not the snapshot's empty one
    form->close();

    EXPECT_TRUE(Boxes.Seen.empty());
    EXPECT_TRUE(fs::is_symlink(DataFile(SnapshotFileName)));
    EXPECT_FALSE(fs::exists(DataFile(std::string(SnapshotFileName) + ".bad")));
    EXPECT_NE(readBytes(target).find("a"), std::string::npos); // the new tree, through the link
}

TEST_F(HostileInput, TheStartRemovesTheTemporaryFilesOfACloseThatWasCutShort) {
    File("a.url");
    const std::vector<std::string> leftovers = {".mosswick_sv.txt.123456789.tmp",
                                                ".mosswick_st.txt.7.tmp"};
    const std::vector<std::string> others = {".mosswick_sv.txt.12a.tmp", "mosswick_sv.txt.1.tmp",
                                             ".mosswick_sv.txt.1234567890.tmp", ".other.1.tmp"};
    for (const std::string& name : leftovers)
        Disk.createFile("data/" + name, "half");
    for (const std::string& name : others)
        Disk.createFile("data/" + name, "not ours");
    Disk.createDir("data/.mosswick_st.txt.8.tmp"); // a folder is never ours

    auto form = Show();

    for (const std::string& name : leftovers)
        EXPECT_FALSE(fs::exists(DataFile(name))) << name;
    for (const std::string& name : others)
        EXPECT_EQ(readBytes(DataFile(name)), "not ours") << name;
    EXPECT_TRUE(fs::is_directory(DataFile(".mosswick_st.txt.8.tmp")));
}

} // namespace
