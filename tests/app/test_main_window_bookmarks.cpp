// Bringing bookmarks in and out through the window: the two entries of the tree's menu, the
// file choices (given by the test in place of the dialogs), the new folder in the tree, the boxes
// that tell what came in or why nothing did, and the export of the tree or one folder.
#include "app/MainWindow.h"
#include "browsers/NetscapeFile.h"
#include "checker/LinkProbe.h"
#include "core/LinkImage.h"
#include "tests/app/FavoritesFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"
#include "tests/browsers/BookmarkOutline.h"
#include "tests/browsers/PlacesDatabase.h"
#include "tests/checker/LoopbackServers.h"
#include "tests/support/PumpUntil.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace mosswick::test;

namespace {

// The entry with Caption in Menu or any of its submenus.
QAction* Entry(QMenu* Menu, const QString& Caption) {
    for (QAction* action : Menu->actions()) {
        if (action->text() == Caption)
            return action;
        if (action->menu())
            if (QAction* inner = Entry(action->menu(), Caption))
                return inner;
    }
    return nullptr;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[16] = {};
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

class MainWindowBookmarks : public TFavoritesFixture {
protected:
    void Show() {
        Form = std::make_unique<TMainWindow>(nullptr, Data);
        Form->show();
        Form->SetImportFileChoice([this] { return ImportFile; });
        Form->SetExportFileChoice([this](const std::string& Suggested) {
            Suggestions.push_back(Suggested);
            return ExportChoice;
        });
    }
    void Trigger(const char* Caption) {
        QAction* entry = EntryOf(*Form, Caption);
        ASSERT_TRUE(entry) << Caption;
        entry->trigger();
    }
    std::vector<std::string> TopTexts() const {
        std::vector<std::string> texts;
        for (const TMSTreeNode* child = Form->Store().RootNode()->GetFirstChild(); child;
             child = child->GetNextSibling())
            texts.push_back(child->Text());
        return texts;
    }

    // The top node's child Text.
    TMSTreeNode* Top(const std::string& Text) const {
        return Child(Form->Store().RootNode(), Text);
    }

    std::unique_ptr<TMainWindow> Form;
    TModalWatcher Boxes;
    std::string ImportFile;
    TExportChoice ExportChoice;
    std::vector<std::string> Suggestions;
};

} // namespace

TEST_F(MainWindowBookmarks, MenuHasTheTwoEntriesAfterTheOriginalOnes) {
    Show();
    const QList<QAction*> top = ContextMenuOf(*Form)->actions();
    const auto entry = std::find_if(top.begin(), top.end(), [](const QAction* Action) {
        return Action->text() == "Browser b&ookmarks ...";
    });
    ASSERT_TRUE(entry != top.end());
    QMenu* bookmarks = (*entry)->menu();
    ASSERT_TRUE(bookmarks);
    // The first entry after the original ones and their separator.
    ASSERT_GE(entry - top.begin(), 2);
    EXPECT_EQ((*(entry - 2))->text().toStdString(), "E&xit");
    QStringList captions;
    for (QAction* action : bookmarks->actions())
        captions << action->text();
    EXPECT_EQ(captions.join('|').toStdString(), "&Import bookmarks...|E&xport bookmarks...");
}

TEST_F(MainWindowBookmarks, ImportListsTheNewFolderAndTellsWhatCameIn) {
    File("Old.url", Shortcut("http://old.example/"));
    Show();
    ImportFile = FixturePath("firefox.html");
    Trigger("&Import bookmarks...");
    const std::string folder = "Imported " + Today() + " (HTML file)";
    ASSERT_TRUE(fs::is_directory(Favorites + "/" + folder));
    EXPECT_EQ(TopTexts(), (std::vector<std::string>{folder, "Old"})); // where a refresh lists it
    ASSERT_TRUE(TreeOf(*Form)->Selected());
    EXPECT_EQ(TreeOf(*Form)->Selected()->Text(), folder);
    ASSERT_EQ(Boxes.Seen.size(), 1u);
    EXPECT_EQ(Boxes.Seen[0], "Mosswick|1|Imported 3 links in 3 folders into \"" + folder +
                                 "\".\nPassed over 2 links:\n"
                                 "  1 javascript: (bookmarklets, which are programs, not pages)\n"
                                 "  1 place: (Firefox's own queries)|OK");
    EXPECT_TRUE(PumpUntil([&] { return Form->windowTitle() == "Bookmarks  : 4 items"; }))
        << Form->windowTitle().toStdString();

    // Its content lists on opening, as any folder's does.
    TMSTreeNode* imported = TreeOf(*Form)->Selected();
    imported->Expand(false);
    TMSTreeNode* reading = Child(imported, "Reading");
    ASSERT_TRUE(reading);
    reading->Expand(false);
    EXPECT_TRUE(Child(reading, "Article & <comments>"));
    EXPECT_TRUE(Child(reading, "Café „Zur Post“"));
}

TEST_F(MainWindowBookmarks, AFileThatCannotBeImportedWritesNothing) {
    File("Old.url", Shortcut("http://old.example/"));
    Show();
    ImportFile = Disk.createFile("notes.txt", "<b>not</b> a bookmark file");
    Trigger("&Import bookmarks...");
    ImportFile.clear(); // the dialog cancelled
    Trigger("&Import bookmarks...");
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{"Mosswick|2|This is not a bookmark file.|OK"});
    EXPECT_EQ(TopTexts(), std::vector<std::string>{"Old"});
    EXPECT_EQ(std::distance(fs::directory_iterator(Favorites), fs::directory_iterator()), 1);
}

// A places database whose bookmarks are a query that never ends is refused at once: the box
// says why, nothing is written, no copy stays in the temporary folder, and the window takes the
// next command.
TEST_F(MainWindowBookmarks, AHostilePlacesDatabaseIsRefusedAndTheWindowGoesOn) {
    const std::string temporary = Disk.createDir("tmp");
    ::setenv("TMPDIR", temporary.c_str(), 1);
    File("Old.url", Shortcut("http://old.example/"));
    Show();
    ImportFile = Disk.pathOf("places.sqlite");
    ASSERT_TRUE(MakePlaces(ImportFile) &&
                RunSql(ImportFile, "DROP TABLE moz_bookmarks; CREATE VIEW moz_bookmarks AS WITH "
                                   "RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                   "SELECT n AS id FROM r WHERE n < 0;"));
    Trigger("&Import bookmarks...");
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{
                              "Mosswick|2|This is not a Firefox places database: moz_bookmarks "
                              "in it is not a plain table (view).|OK"});
    EXPECT_EQ(TopTexts(), std::vector<std::string>{"Old"});
    EXPECT_TRUE(fs::is_empty(temporary));

    ImportFile = FixturePath("firefox.html");
    Trigger("&Import bookmarks...");
    EXPECT_EQ(TopTexts().size(), 2u);
    ::unsetenv("TMPDIR");
}

TEST_F(MainWindowBookmarks, ExportsTheTreeOrTheSelectedFolder) {
    File("Top.url", Shortcut("http://top.example/"));
    File("News/Daily.url", Shortcut("http://daily.example/"));
    File("News/Gone.url", Shortcut("http://gone.example/"));
    Show();
    Form->Store().CheckResults().Record("\\News\\Daily.url", imgLinkOk);
    Form->Store().CheckResults().Record("\\News\\Gone.url", imgLinkBroken);
    const std::string file = Data + "/out.html";
    ExportChoice = {file, false};

    TreeOf(*Form)->SetSelected(Child(Form->Store().RootNode(), "Top"));
    Trigger("E&xport bookmarks...");
    const std::string whole = Outline(ReadNetscapeFile(readBytes(file)));
    EXPECT_NE(whole.find("- Top <http://top.example/>"), std::string::npos) << whole;
    EXPECT_NE(whole.find("+ News"), std::string::npos) << whole;

    TreeOf(*Form)->SetSelected(Child(Form->Store().RootNode(), "News"));
    ExportChoice = {file, true};
    Trigger("E&xport bookmarks...");
    const std::string working = Outline(ReadNetscapeFile(readBytes(file)));
    EXPECT_EQ(working.substr(0, working.find(" @")), "- Daily <http://daily.example/>");
    EXPECT_EQ(std::count(working.begin(), working.end(), '\n'), 1);
    EXPECT_EQ(Suggestions, (std::vector<std::string>{"bookmarks.html", "News.html"}));
    EXPECT_EQ(Boxes.Seen,
              (std::vector<std::string>{"Mosswick|1|Exported 3 links to " + file + ".|OK",
                                        "Mosswick|1|Exported 1 working link to " + file + ".|OK"}));
}

// The export shows every link as the tree shows it: a link the user chose not to have checked
// keeps its not-checkable mark, whatever verdict is remembered for it, and goes into a file of
// working links no more than it shows as working.
TEST_F(MainWindowBookmarks, AnExcludedLinkKeepsItsMarkThroughAnExport) {
    File("Intranet.url", Shortcut("http://intranet.example/"));
    File("News/Daily.url", Shortcut("http://daily.example/"));
    Show();
    Form->Store().CheckResults().Record("\\Intranet.url", imgLinkOk);
    Form->Store().CheckResults().Record("\\News\\Daily.url", imgLinkOk);
    TreeOf(*Form)->SetSelected(Top("Intranet"));
    Trigger("&Don't check");
    ASSERT_EQ(Top("Intranet")->ImageIndex(), imgLinkUnsupported);

    const std::string file = Data + "/out.html";
    ExportChoice = {file, true};
    // News is not listed yet: the export lists it.
    TreeOf(*Form)->SetSelected(Form->Store().RootNode());
    Trigger("E&xport bookmarks...");
    EXPECT_EQ(Top("Intranet")->ImageIndex(), imgLinkUnsupported);
    ASSERT_TRUE(Child(Top("News"), "Daily"));
    EXPECT_EQ(Child(Top("News"), "Daily")->ImageIndex(), imgLinkOk);
    const std::string working = Outline(ReadNetscapeFile(readBytes(file)));
    EXPECT_EQ(working.find("Intranet"), std::string::npos) << working;
    EXPECT_NE(working.find("- Daily <http://daily.example/>"), std::string::npos) << working;
}

// While "Check all links" hands out links the tree shows no old verdicts: the export waits for
// the run as the import does, and puts none back on the links the run has not reached.
TEST_F(MainWindowBookmarks, AnExportWaitsForACheckOfAllLinks) {
    ASSERT_TRUE(InitNetworking());
    TWebServer web; // holds its answers until released
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
        File(std::string(name) + ".url", Shortcut(web.Url(std::string("/held/") + name)));
    Show();
    Form->Store().CheckResults().Record("\\h.url", imgLinkBroken);
    ExportChoice = {Data + "/out.html", false};

    Trigger("Chec&k all links");
    ASSERT_TRUE(EntryOf(*Form, "Chec&k all links")->isChecked());
    ASSERT_NE(Top("h")->ImageIndex(), imgLinkBroken); // the run has not reached it
    Trigger("E&xport bookmarks...");
    EXPECT_EQ(Boxes.Seen,
              std::vector<std::string>{"Mosswick|0|Still checking links... Please wait.|OK"});
    EXPECT_FALSE(fs::exists(ExportChoice.FileName));
    EXPECT_NE(Top("h")->ImageIndex(), imgLinkBroken);

    web.Release();
    EXPECT_TRUE(PumpUntil([&] {
        return !EntryOf(*Form, "Chec&k all links")->isChecked() &&
               Form->Dispatcher().RunningWorkers() == 0 && !QApplication::activeModalWidget();
    }));
}
