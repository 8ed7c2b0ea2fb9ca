// The main window on the offscreen platform, over a Favorites folder that each test builds: the
// first show with and without the data files, the lazy listing, the menus that follow the
// selection, the close that writes both data files, sizing, the help panel.
#include "app/HelpPanel.h"
#include "app/MainWindow.h"
#include "datafiles/StatusFile.h"
#include "datafiles/TreeSnapshot.h"
#include "platform/Registry.h"
#include "tests/app/FavoritesFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TreeNodes.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace mosswick::test;

namespace {

// The tree in document order, one "level text image/selected" per node.
std::vector<std::string> Outline(const TMSTreeNodes& Items) {
    // Whether a folder is open is not in the line, so two trees that differ only in that compare
    // equal; the tests check Expanded() on its own.
    std::vector<std::string> lines;
    for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext())
        lines.push_back(std::to_string(node->Level()) + " " + node->Text() + " " +
                        std::to_string(node->ImageIndex()) + "/" +
                        std::to_string(node->SelectedIndex()));
    return lines;
}

// A short text of the value stream: tag 06, one length byte, the bytes.
std::string Text6(const std::string& S) {
    // The length passes through one char, so S may have at most 255 bytes; at 256 the length byte
    // would come out as 0. The Favorites path goes through here too.
    return "\x06" + std::string(1, char(S.size())) + S;
}
// A small number of the value stream: tag 02 and one byte. The count-and-character constructor
// keeps a value of 0 as a real byte, where a string literal would end at it. The tests pass only
// 0, 1, 5 and 6.
std::string Int(int Value) {
    return "\x02" + std::string(1, char(Value));
}

// Adds the window and the watcher to the Favorites folder. The watcher is a member, so it is
// already running when show() opens a box and waits in it; without it such a test would hang.
class MainWindow : public TFavoritesFixture {
protected:
    // The whole start runs inside show(), so the window that comes back has already listed its
    // folder or read its data files. Files and data files must therefore be made before this call.
    // The window has no parent, and the caller owns it.
    std::unique_ptr<TMainWindow> Show() {
        auto form = std::make_unique<TMainWindow>(nullptr, Data);
        form->show();
        return form;
    }

    std::string DataFile(const char* Name) const { return Data + "/" + Name; }

    TModalWatcher Boxes;
};

TEST_F(MainWindow, WithoutASnapshotTheFirstShowListsFromDiskAndReadsNoStatusFile) {
    File("top.url", Shortcut("http://example.org/"));
    File("readme.txt");
    File("News/Daily.url", Shortcut("http://example.org/daily"));
    File("News/Deep/x.url");
    fs::create_directory(Favorites + "/Empty");
    // A verdict left on disk with no snapshot beside it. The start must not read it, hence the
    // count of 0 and the absence of any verdict image below.
    TCheckResults old;
    old.Record("\\top.url", 1);
    SaveCheckResults(old, DataFile(StatusFileName));

    auto form = Show();

    EXPECT_TRUE(Boxes.Seen.empty());
    EXPECT_FALSE(form->StartingUp());
    // The files are counted, not the folders, and at every depth: top.url, readme.txt, Daily.url
    // and x.url make 4, although News and Deep are not listed yet.
    EXPECT_EQ(form->windowTitle().toStdString(), "Bookmarks  : 4 items");
    TMSTreeNode* root = form->Store().RootNode();
    ASSERT_EQ(root, TreeOf(*form)->Items().GetFirstNode());
    EXPECT_EQ(root->Text(), Favorites);
    EXPECT_TRUE(root->Expanded());
    EXPECT_EQ(TreeOf(*form)->Selected(), root);
    // Folders carry image 5 and links 0. A 1 or a 2 here would mean that a remembered verdict had
    // reached the tree.
    for (TMSTreeNode* node = root; node; node = node->GetNext())
        EXPECT_TRUE(node->ImageIndex() == 5 || node->ImageIndex() == 0) << node->Text();
    EXPECT_EQ(form->Store().CheckResults().Count(), 0);

    // A folder is listed when it is first expanded, one level deep.
    TMSTreeNode* news = Child(root, "News");
    // The single placeholder child gives an unread folder something to expand. Opening it puts the
    // real entries in its place, so the count goes from 1 to 2 (Daily and Deep), and Deep gets a
    // placeholder of its own.
    ASSERT_EQ(news->Count(), 1);
    EXPECT_EQ(news->GetFirstChild()->Text(), PlaceholderText);
    news->Expand(false);
    EXPECT_EQ(news->Count(), 2);
    EXPECT_EQ(Child(news, "Daily")->ImageIndex(), 0);
    EXPECT_EQ(Child(news, "Deep")->GetFirstChild()->Text(), PlaceholderText);
    TMSTreeNode* empty = Child(root, "Empty");
    empty->Expand(false);
    // Once an empty folder has been opened, not even the placeholder may stay.
    EXPECT_FALSE(empty->HasChildren());
}

TEST_F(MainWindow, TheSelectionSetsTheAddressBarAndTheMenus) {
    File("top.url", Shortcut("http://example.org/"));
    File("Folder/a.url");
    auto form = Show();
    TMSTreeNode* root = form->Store().RootNode();
    // The entries that make sense for a link only; they are expected to go on and off together.
    // EntryOf compares the whole caption, ampersand and dots included, and throws when there is no
    // such entry.
    QAction* linkEntries[] = {EntryOf(*form, "&Browse url"), EntryOf(*form, "&Edit url ..."),
                              EntryOf(*form, "&Copy link"), EntryOf(*form, "&Check link(s)")};

    TreeOf(*form)->SetSelected(Child(root, "top"));
    EXPECT_EQ(AddressBarOf(*form)->text(), "http://example.org/");
    EXPECT_TRUE(ButtonOf(*form, "go")->isEnabled());
    for (QAction* entry : linkEntries)
        EXPECT_TRUE(entry->isEnabled()) << entry->text().toStdString();
    EXPECT_FALSE(EntryOf(*form, "Ex&pand ...")->isEnabled());
    EXPECT_FALSE(EntryOf(*form, "&Stop checking")->isEnabled());

    TreeOf(*form)->SetSelected(Child(root, "Folder"));
    EXPECT_EQ(AddressBarOf(*form)->text(), "");
    EXPECT_FALSE(ButtonOf(*form, "go")->isEnabled());
    for (QAction* entry : linkEntries)
        EXPECT_FALSE(entry->isEnabled()) << entry->text().toStdString();
    EXPECT_TRUE(EntryOf(*form, "Ex&pand ...")->isEnabled());

    // A link shows its selected image from then on; a mark set on the menu by anything but a
    // run (the menu flips a checkable entry's mark) offers no stop.
    EntryOf(*form, "Chec&k all links")->setChecked(true);
    // The two images are set apart on purpose: selecting the link copies its selected image over
    // the normal one, so 8 turns into 2. Folder was selected last, which makes this a real change
    // of selection.
    TMSTreeNode* top = Child(root, "top");
    top->SetImageIndex(8);
    top->SetSelectedIndex(2);
    TreeOf(*form)->SetSelected(top);
    EXPECT_FALSE(EntryOf(*form, "&Stop checking")->isEnabled());
    EXPECT_EQ(top->ImageIndex(), 2);
    EntryOf(*form, "Chec&k all links")->setChecked(false);

    // Typing into the empty address bar enables "go"; deleting the text disables it.
    AddressBarOf(*form)->clear();
    EXPECT_FALSE(ButtonOf(*form, "go")->isEnabled());
    QTest::keyClicks(AddressBarOf(*form), "h");
    EXPECT_TRUE(ButtonOf(*form, "go")->isEnabled());
    QTest::keyClick(AddressBarOf(*form), Qt::Key_Backspace);
    EXPECT_FALSE(ButtonOf(*form, "go")->isEnabled());

    // An address is read whether or not anything is selected.
    TreeOf(*form)->SetSelected(nullptr);
    ASSERT_EQ(TreeOf(*form)->Selected(), nullptr);
    EXPECT_EQ(form->Store().ReadURL(top), "http://example.org/");
}

TEST_F(MainWindow, ARefreshPutsRememberedResultsBackAndCountsAgain) {
    File("top.url");
    File("News/Daily.url");
    auto form = Show();
    // Verdicts are filed under the path below Favorites, with backslashes, a leading one and the
    // extension. Recording one does not touch the nodes; the refresh has to carry it over to them.
    form->Store().CheckResults().Record("\\top.url", 2);
    form->Store().CheckResults().Record("\\News\\Daily.url", 1);
    // Made after the first listing, so only a fresh count of the disk gives the 3 items expected
    // at the end.
    File("News/later.url");

    ButtonOf(*form, "refresh")->click();

    // The root is asked for after the refresh, not before, so the test does not depend on nodes
    // outliving it.
    TMSTreeNode* root = form->Store().RootNode();
    EXPECT_EQ(Child(root, "top")->ImageIndex(), 2);
    EXPECT_EQ(Child(root, "top")->SelectedIndex(), 2);
    TMSTreeNode* news = Child(root, "News");
    // Daily can be looked up only once its folder is open, so this also covers verdicts given to
    // links below the top level.
    news->Expand(false);
    EXPECT_EQ(Child(news, "Daily")->ImageIndex(), 1);
    EXPECT_EQ(form->windowTitle().toStdString(), "Bookmarks  : 3 items");
}

TEST_F(MainWindow, WithASnapshotTheTreeAndTheResultsComeFromTheDataFiles) {
    File("top.url");
    File("a.url");
    File("b.url");
    // The saved tree differs from the disk on purpose: Old, x and checking have no file, while a
    // and b are missing from it. Equal outlines then prove that the tree came from the snapshot
    // and not from a listing.
    TMSTreeNodes saved;
    TMSTreeNode* root = AddFolderNode(saved, nullptr, Favorites);
    AddNode(saved, AddFolderNode(saved, root, "Old"), "x", 1, 1);
    AddNode(saved, root, "top", 2, 2);
    AddNode(saved, root, "checking", 8, 8);
    SaveSnapshotFile(saved, DataFile(SnapshotFileName));
    TCheckResults results;
    results.Record("\\top.url", 2);
    results.Record("\\Old\\x.url", 1);
    SaveCheckResults(results, DataFile(StatusFileName));

    auto form = Show();

    EXPECT_TRUE(Boxes.Seen.empty());
    EXPECT_EQ(Outline(TreeOf(*form)->Items()), Outline(saved));
    EXPECT_EQ(TreeOf(*form)->Selected(), form->Store().RootNode());
    EXPECT_TRUE(form->Store().RootNode()->Expanded());
    EXPECT_EQ(form->Store().CheckResults().Count(), 2);
    // Recorded as \Old\x.url and found in another case: the lookup ignores upper and lower case.
    EXPECT_EQ(form->Store().CheckResults().LookUp("\\old\\X.URL"), 1);
    // The count is the disk's, not the snapshot's.
    EXPECT_EQ(form->windowTitle().toStdString(), "Bookmarks  : 3 items");
    EXPECT_FALSE(form->StartingUp());
}

TEST_F(MainWindow, ACorruptSnapshotIsShownAndTheShowEndsThere) {
    File("a.url");
    // The stream ends after its first byte, where a whole snapshot goes on with its nodes, so
    // reading fails at once.
    Disk.createFile("data/" + std::string(SnapshotFileName), "\x01");
    TCheckResults results;
    results.Record("\\a.url", 1);
    SaveCheckResults(results, DataFile(StatusFileName));

    auto form = Show();

    // Icon 3 is QMessageBox::Critical. The start stops at this error: the title gets no count,
    // StartingUp stays true and the status file is not read, which is why no results are in memory
    // although one is on disk.
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{"Mosswick|3|Stream read error.|OK"});
    EXPECT_EQ(form->windowTitle().toStdString(), "Bookmarks");
    EXPECT_TRUE(form->StartingUp());
    EXPECT_EQ(form->Store().CheckResults().Count(), 0);
    EXPECT_TRUE(form->isVisible());

    // The verdicts the status file remembers outlive the failed start; this run's win.
    File("b.url");
    form->Store().CheckResults().Record("\\b.url", 2);
    form->close();
    TCheckResults kept;
    // Read back from the file into a fresh object. The verdict of a.url was never in this window's
    // memory, so the close must have merged the old file with its own results instead of writing
    // over it.
    LoadCheckResults(kept, DataFile(StatusFileName));
    EXPECT_EQ(kept.LookUp("\\a.url"), 1);
    EXPECT_EQ(kept.LookUp("\\b.url"), 2);
}

TEST_F(MainWindow, TheCloseWritesBothDataFiles) {
    File("a.url");
    auto form = Show();
    form->Store().CheckResults().Record("\\a.url", 1);
    form->Store().CheckResults().Record("\\gone.url", 2); // its file is not there: dropped

    ButtonOf(*form, "exit")->click();

    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Boxes.Seen.empty());
    // Each node is five values: 0, the Favorites path, 5, 6, 0 for the root, then 1, "a", 0, 0, 0
    // for the link. The link's images stay 0 because its verdict was recorded in the store only.
    // The closing zero byte needs the s suffix; as a plain literal it would be an empty string.
    EXPECT_EQ(readBytes(DataFile(SnapshotFileName)), "\x01" + Int(0) + Text6(Favorites) + Int(5) +
                                                         Int(6) + Int(0) + Int(1) + Text6("a") +
                                                         Int(0) + Int(0) + Int(0) + "\x00"s);
    EXPECT_EQ(readBytes(DataFile(StatusFileName)),
              "\x01" + Int(1) + Text6("\\a.url") + Int(1) + "\x00"s);
}

TEST_F(MainWindow, AFolderGivenAtStartShowsItsTreeAndKeepsDataFilesOfItsOwn) {
    File("usual.url", Shortcut("http://example.org/usual"));
    const std::string other = Disk.createDir("Other");
    Disk.createFile("Other/elsewhere.url", Shortcut("http://example.org/elsewhere"));
    // Second names for both folders, used at the end to show that a folder is recognised by what
    // it is and not by how its path is written.
    fs::create_directory_symlink(other, Disk.pathOf("Other by another name"));
    fs::create_directory_symlink(Favorites, Disk.pathOf("Favorites by another name"));
    // Like Show, but names the folder first. The choice has to be set before show(), because the
    // start runs inside it.
    const auto showOn = [&](const std::string& Folder) {
        auto form = std::make_unique<TMainWindow>(nullptr, Data);
        form->SetFavoritesChoice({Folder, {}});
        form->show();
        return form;
    };
    // The root's text and those of its direct children, in tree order. The window must have a
    // root: it is not tested for null.
    const auto topTexts = [](const TMainWindow& Form) {
        std::vector<std::string> texts{Form.Store().RootNode()->Text()};
        for (TMSTreeNode* child = Form.Store().RootNode()->GetFirstChild(); child;
             child = child->GetNextSibling())
            texts.push_back(child->Text());
        return texts;
    };

    auto usual = Show();
    usual->Store().CheckResults().Record("\\usual.url", 1);
    usual->close();
    // The bytes of both files after a plain run, kept to prove that the run on the other folder
    // leaves them untouched.
    const std::string usualSnapshot = readBytes(DataFile(SnapshotFileName));
    const std::string usualStatus = readBytes(DataFile(StatusFileName));

    // The run on the other folder shows that folder, not the usual snapshot; what it learns and
    // lists goes into files of its own.
    auto given = showOn(other);
    EXPECT_EQ(topTexts(*given), (std::vector<std::string>{other, "elsewhere"}));
    EXPECT_EQ(given->Store().CheckResults().Count(), 0);
    given->Store().CheckResults().Record("\\elsewhere.url", 2);
    // Added while the window is open and taken in by the refresh, so the snapshot written at this
    // close holds it; the later run on the same folder expects "more".
    Disk.createFile("Other/more.url");
    ButtonOf(*given, "refresh")->click();
    given->close();
    EXPECT_EQ(readBytes(DataFile(SnapshotFileName)), usualSnapshot);
    EXPECT_EQ(readBytes(DataFile(StatusFileName)), usualStatus);

    auto plain = Show();
    EXPECT_EQ(topTexts(*plain), (std::vector<std::string>{Favorites, "usual"}));
    EXPECT_EQ(plain->Store().CheckResults().LookUp("\\usual.url"), 1);
    // No result at all, which is not the same as a verdict of 0: nothing learned in the other
    // folder may turn up here.
    EXPECT_EQ(plain->Store().CheckResults().LookUp("\\elsewhere.url"), std::nullopt);
    plain->close();

    // Under any name, the other folder finds its own files again, and the usual folder is a plain
    // run under the name the registry gives it.
    auto again = showOn(Disk.pathOf("Other by another name"));
    // The root shows the path the folder had in the first run, not the link's name used now.
    EXPECT_EQ(topTexts(*again), (std::vector<std::string>{other, "elsewhere", "more"}));
    EXPECT_EQ(again->Store().CheckResults().LookUp("\\elsewhere.url"), 2);
    again->close();
    // A link and a trailing slash together must still be taken for the usual folder, with its own
    // snapshot and results.
    auto usualAgain = showOn(Disk.pathOf("Favorites by another name") + "/");
    EXPECT_EQ(topTexts(*usualAgain), (std::vector<std::string>{Favorites, "usual"}));
    EXPECT_EQ(usualAgain->Store().CheckResults().LookUp("\\usual.url"), 1);
    usualAgain->close();
    EXPECT_TRUE(Boxes.Seen.empty());
}

TEST_F(MainWindow, ADataFileThatCannotBeWrittenAtCloseDoesNotKeepTheOtherOrTheWindow) {
    for (const char* blocked : {SnapshotFileName, StatusFileName}) {
        SCOPED_TRACE(blocked);
        // Each round starts from an empty data folder; otherwise the files of the first round
        // would still be there in the second, and the check for the other file would prove
        // nothing.
        fs::remove_all(Data);
        fs::create_directories(DataFile(blocked)); // a folder where the file should go
        Boxes.Seen.clear();
        auto form = Show();

        form->close();

        EXPECT_FALSE(form->isVisible());
        // One box for the whole run: the start must also take a folder in the snapshot's place for
        // no snapshot, without a message of its own.
        ASSERT_EQ(Boxes.Seen.size(), 1u);
        // rfind with position 0 tests for a prefix only; what follows the file name in the message
        // is left open.
        EXPECT_EQ(Boxes.Seen[0].rfind("Mosswick|3|Cannot create file \"" + DataFile(blocked), 0),
                  0u)
            << Boxes.Seen[0];
        // This compares pointers, not text, which works because blocked is one of the two pointers
        // from the list above.
        const char* other = blocked == SnapshotFileName ? StatusFileName : SnapshotFileName;
        EXPECT_TRUE(fs::is_regular_file(DataFile(other)));
    }
}

TEST_F(MainWindow, ResizingKeepsTheToolbarAndTheHiddenButtonsInPlace) {
    auto form = Show();
    // The first size lies below the smallest one allowed, so the window must stop at 462 by 445;
    // the other two are taken as they are.
    for (const QSize size : {QSize(300, 200), QSize(640, 480), QSize(1000, 700)}) {
        form->resize(size);
        const int client = form->centralWidget()->width();
        EXPECT_GE(form->width(), 462); // never below the design size
        EXPECT_GE(form->height(), 445);
        // All places follow from the client width. At 640 the address bar ends at 618, where "go"
        // begins, and the two hidden buttons stand at 742, beyond the right edge.
        EXPECT_EQ(AddressBarOf(*form)->x() + AddressBarOf(*form)->width(), client - 22);
        EXPECT_EQ(ButtonOf(*form, "go")->x(), client - 22);
        EXPECT_EQ(StatusPanelOf(*form, "Address under the pointer")->width(),
                  form->frameGeometry().width() - 90);
        EXPECT_EQ(ButtonOf(*form, "save data")->x(), client + 102);
        EXPECT_EQ(ButtonOf(*form, "load data")->x(), client + 102);
        EXPECT_EQ(TreeOf(*form)->geometry(),
                  QRect(0, 27, client, form->centralWidget()->height() - 27));
    }
    // Out of sight and out of reach of every key, yet run by the program as before.
    EXPECT_FALSE(ButtonOf(*form, "save data")->isVisible());
    EXPECT_EQ(ButtonOf(*form, "save data")->focusPolicy(), Qt::NoFocus);
    // click() works on a button that is out of sight as long as it is enabled. The snapshot is
    // thus written without closing the window.
    ButtonOf(*form, "save data")->click();
    EXPECT_TRUE(fs::is_regular_file(DataFile(SnapshotFileName)));
}

TEST_F(MainWindow, TheHelpPanelBeginsWithTheNineLinesAndMovesByItsStrip) {
    auto form = Show();
    form->resize(800, 600);
    // Compared byte for byte, the blanks before the line ends and the order \n\r included. Only
    // the beginning is tested, since the panel's text goes on after these lines.
    const std::string expected =
        " - Refresh: re-read all links again, removing deleted and adding new favorite links\n\r"
        " - Check all: connect to each link and check if it is still available on the net "
        "(or not) \n\r"
        " - Browse url: open this link in your web browser \n\r"
        " - Item - Rename: rename this item(s) \n\r"
        " - Item - Delete: delete link(s) \n\r"
        " - Item - Copy: copy url to window's clipboard \n\r"
        " - Item - Edit url: modify link url \n\r"
        " - Expand node: expand this tree folder showing it's links \n\r"
        " - Expand node full: expand all folders simulataniously ";
    QWidget* panel = NamedIn<QFrame>(*form, "Help");
    EXPECT_GE(panel->x(), form->width()); // parked
    EntryOf(*form, "&Help ...")->trigger();
    // Asked for a second time, the panel must stay open at the same place: the entry shows it and
    // does not switch it on and off.
    EntryOf(*form, "&Help ...")->trigger();
    EXPECT_EQ(NamedIn<THelpLabel>(*form, "Help text")->text().toStdString().rfind(expected, 0), 0u);
    EXPECT_EQ(panel->pos(), QPoint(16, 208));

    // Only the left button moves it.
    QLabel* strip = NamedIn<QLabel>(*form, "Move the help panel");
    QTest::mousePress(strip, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseMove(strip, QPoint(45, 25));
    QTest::mouseRelease(strip, Qt::RightButton, {}, QPoint(45, 25));
    EXPECT_EQ(panel->pos(), QPoint(16, 208));
    // The panel moves by the pointer's way: from (5, 5) to (45, 25) is 40 across and 20 down, so
    // (16, 208) becomes (56, 228).
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(strip, QPoint(45, 25));
    // The strip has moved along under the pointer.
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(panel->pos(), QPoint(56, 228));

    ButtonOf(*form, "close")->click();
    // Closing moves the panel sideways only; it keeps the height of 228 it was dragged to.
    EXPECT_EQ(panel->pos(), QPoint(ParkedLeftOf(*form), 228));
    EXPECT_EQ(NamedIn<THelpLabel>(*form, "Help text")->text().toStdString().rfind(expected, 0), 0u);
}

// After its nine lines the help text names every entry of the menu, submenus too, by its caption
// (without the mark of its letter), and scrolls within the panel at a readable size.
TEST_F(MainWindow, HelpNamesEveryEntryOfTheMenu) {
    auto form = Show();
    EntryOf(*form, "&Help ...")->trigger();
    auto* help = NamedIn<THelpLabel>(*form, "Help text");
    const QString text = help->text();
    // The list grows while it is walked: each submenu found is added at the end and gets its turn
    // later. That is why the outer loop counts by index; push_back may move the elements and would
    // invalidate iterators.
    std::vector<const QMenu*> menus{ContextMenuOf(*form)};
    int named = 0;
    for (std::size_t i = 0; i < menus.size(); ++i)
        for (const QAction* action : menus[i]->actions()) {
            if (action->isSeparator())
                continue;
            if (action->menu())
                menus.push_back(action->menu());
            // For example, "Ex&pand ..." is looked for as "Expand ..." in quotes. The text is
            // copied first because remove() changes the string it is called on. An entry that
            // opens a submenu must be named as well.
            const QString caption = '"' + QString(action->text()).remove('&') + '"';
            EXPECT_TRUE(text.contains(caption)) << caption.toStdString();
            ++named;
        }
    // Keeps the loop from passing on a menu that is nearly empty.
    EXPECT_GE(named, 25);

    EXPECT_GE(THelpLabel::PixelSize, 12);
    QWidget* panel = NamedIn<QFrame>(*form, "Help");
    EXPECT_EQ(panel->size(), QSize(417, 137));
    QAbstractScrollArea* scroll = ScrollAreaAround(help);
    // The label may get its full height only after the layout has run, so the test waits for it.
    // The scroll range checked next depends on that height.
    EXPECT_TRUE(PumpUntil([&] { return help->height() > scroll->viewport()->height(); }));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(help->width(), scroll->viewport()->width()); // wrapped, never scrolled sideways
}

} // namespace
