// The main window over folders and data files of hostile shapes: a start always shows its window
// without waiting for the count, "Expand node full" keeps the window answering on a deep tree,
// and a data file the start could not read is kept beside the new one instead of being written
// over.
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
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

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

// What the window did while a command ran, seen without a clock: each timer tick it served and
// each time the tree was drawn, with how far the command had got at that moment.
class TAnswerWatch : public QObject {
public:
    TAnswerWatch(QWidget* Tree, std::function<int()> Progress)
        : FTree(Tree), FProgress(std::move(Progress)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Ticks.push_back(FProgress()); });
    }

    void Run(const std::function<void()>& Command) {
        FTree->installEventFilter(this);
        FTimer.start(0);
        Command();
        FTimer.stop();
        FTree->removeEventFilter(this);
    }

    std::vector<int> Ticks;
    std::vector<int> Paints;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == FTree && Event->type() == QEvent::Paint)
            Paints.push_back(FProgress());
        return false;
    }

private:
    QWidget* FTree;
    std::function<int()> FProgress;
    QTimer FTimer;
};

// How many times each of some folders is opened, as the kernel reports it (inotify): a clock-free
// look at how often a walk reads a folder.
class TFolderOpens {
public:
    explicit TFolderOpens(const std::vector<std::string>& Folders)
        : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const std::string& folder : Folders)
            // Closes too: the kernel folds an event into an unread one just like it, so two
            // opens in a row would read as one.
            FWatches.push_back(
                ::inotify_add_watch(FFd, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_ONLYDIR));
    }
    ~TFolderOpens() { ::close(FFd); }
    TFolderOpens(const TFolderOpens&) = delete;
    TFolderOpens& operator=(const TFolderOpens&) = delete;

    bool IsValid() const {
        return FFd >= 0 &&
               std::none_of(FWatches.begin(), FWatches.end(), [](int w) { return w < 0; });
    }

    // The opens of each folder, in the order given, since the last call.
    std::vector<int> Take() {
        std::map<int, int> opens;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t got = 0;
        while ((got = ::read(FFd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_OPEN) && event->len == 0) // the folder, not an entry
                    ++opens[event->wd];
                at += sizeof(inotify_event) + event->len;
            }
        }
        std::vector<int> counts;
        for (int watch : FWatches)
            counts.push_back(opens[watch]);
        return counts;
    }

private:
    int FFd;
    std::vector<int> FWatches;
};

TEST_F(HostileInput, ADiamondOfLinksOrALinkToTheRootNeverHoldsTheWindowBack) {
    struct TShape {
        const char* Name;
        std::function<void()> Make;
        const char* TitleAfterCount; // nil: the count cannot end while the test looks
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

        // The window is up and shows the folder while the count still goes on behind it.
        auto form = Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), 30000));
        EXPECT_TRUE(Boxes.Seen.empty());
        EXPECT_FALSE(form->StartingUp());
        EXPECT_NE(Child(form->Store().RootNode(), shape.TitleAfterCount ? "a" : "all"), nullptr);
        if (!shape.TitleAfterCount) {
            EXPECT_TRUE(form->Store().Counter().Running());
        }

        // A refresh meanwhile begins the count again, and does not wait for it either.
        ButtonOf(*form, "refresh")->click();
        if (shape.TitleAfterCount) {
            // Each folder counted once: 2^24 ways through the diamond would never end.
            EXPECT_TRUE(PumpUntil([&] { return Title(*form) == shape.TitleAfterCount; }))
                << Title(*form);
        } else {
            EXPECT_TRUE(form->Store().Counter().Running());
        }

        // A window that goes stops its count rather than waiting for the whole disk. The user
        // relies on the window going at once; the bound leaves a checked build on a loaded
        // machine room, and a count of the whole disk takes far longer.
        const auto closing = TClock::now();
        form.reset();
        EXPECT_LT(TClock::now() - closing, 3s);
    }
}

// "Expand node full" over a deep chain of folders: the window serves its timers and draws the
// tree while the walk goes on, from the first folder opened, and each folder is read from disk
// once. (How long the walk takes is a figure of bench_folder_walks.)
TEST_F(HostileInput, ExpandFullOverTwoThousandNestedFoldersKeepsTheWindowAnswering) {
    constexpr int depth = 2000;
    // Two bytes a level: the deepest path stays within what the system takes as one path.
    ASSERT_LT(Favorites.size() + 2 * depth + 10, 4096u);
    ASSERT_TRUE(mosswick::test::MakeNestedFolders(Favorites, depth));
    auto form = Show();
    ASSERT_TRUE(form->Store().Counter().Wait(std::chrono::minutes(1))); // it reads them too
    TMSTreeNode* root = form->Store().RootNode();
    TreeOf(*form)->SetSelected(root);

    std::vector<std::string> watched;
    std::string folder = Favorites;
    for (int level = 0; level <= depth; ++level, folder += "/n")
        if (level % 500 == 0 || level == 1 || level == depth)
            watched.push_back(folder);
    TFolderOpens opens(watched);
    ASSERT_TRUE(opens.IsValid());

    // The open folders, down the chain from the top.
    const auto openFolders = [root] {
        int open = 0;
        for (const TMSTreeNode* node = root; node && node->Expanded(); node = Child(node, "n"))
            ++open;
        return open;
    };
    TAnswerWatch watch(TreeOf(*form)->viewport(), openFolders);
    watch.Run([&] { EntryOf(*form, "Expand node &full")->trigger(); });

    const auto midway = [](int open) { return open > 0 && open <= depth; };
    EXPECT_TRUE(std::any_of(watch.Ticks.begin(), watch.Ticks.end(), midway))
        << watch.Ticks.size() << " ticks served during the walk";
    EXPECT_TRUE(std::any_of(watch.Paints.begin(), watch.Paints.end(), midway))
        << watch.Paints.size() << " drawings of the tree during the walk";
    EXPECT_EQ(opens.Take(), std::vector<int>(watched.size(), 1)) << "opens of the watched folders";

    TMSTreeNode* node = root;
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
