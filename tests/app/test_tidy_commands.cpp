// The tidying commands through the main window on the offscreen platform: the menu entries, the
// tree's in-place editor, its pointer and drag events, the address editor panel and the real
// message boxes, over a Favorites folder that each test builds.
#include "app/MainWindow.h"
#include "core/LinkImage.h"
#include "platform/Registry.h"
#include "tests/app/FavoritesFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace mosswick::test;

namespace {

// Catches what the desktop would open, in place of the user's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList Opened;
public slots:
    // QDesktopServices finds this slot by its name, given as a string, so renaming it means
    // changing the setUrlHandler call too.
    void open(const QUrl& url) { Opened << url.toString(); }
};

// Start of a line in Boxes.Seen; a test adds the message and the button captions, as in "Error
// renaming file!|Cancel".
const std::string ErrorBox = "Error|3|";
const std::string ConfirmBox = "Confirm|4|Sure to delete this Item ?|&Yes,Cancel";

// Lists the direct children in tree order, without going deeper. A folder that has not been
// expanded yet gives its placeholder's text.
std::vector<std::string> Texts(const TMSTreeNode* Parent) {
    std::vector<std::string> texts;
    for (const TMSTreeNode* c = Parent->GetFirstChild(); c; c = c->GetNextSibling())
        texts.push_back(c->Text());
    return texts;
}

// Finds the trash's info file whose "Path=" line names Original, and returns that file's path, or
// an empty string when there is no match or no trash yet. The line break in the search keeps "Old"
// from matching "Older". The path is compared as it stands, so it suits names that the info file
// stores without escapes.
std::string TrashedFrom(const std::string& Original) {
    const fs::path info = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "info";
    if (!fs::exists(info))
        return {};
    for (const auto& entry : fs::directory_iterator(info))
        if (readBytes(entry.path().string()).find("Path=" + Original + "\n") != std::string::npos)
            return entry.path().string();
    return {};
}

class TidyCommands : public TFavoritesFixture {
protected:
    std::string Path(const std::string& Relative) const { return Favorites + "/" + Relative; }

    // The window, shown and sized so that every row of the tests' trees is in view.
    void Show() {
        // The tests build their files before calling Show, and find the top level listed right
        // after it. Root and Tree point into this window, so they are null before Show and must
        // not outlive Form.
        Form = std::make_unique<TMainWindow>(nullptr, Data);
        Form->show();
        Form->resize(700, 600);
        Root = Form->Store().RootNode();
        Tree = TreeOf(*Form);
    }

    // The middle of Node's row, in the tree's client coordinates.
    QPoint At(TMSTreeNode* Node) const {
        // Asked anew on each call, because expanding a folder or moving a link shifts the rows
        // below it.
        const TRect r = Node->DisplayRect(false);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }

    // The drag of the tree's selected node, as the control reports it: over Target, then the
    // drop when the handler accepted.
    bool DragTo(TMSTreeNode* Target) {
        // Calls the handlers directly, without real mouse events. The result says whether the drag
        // was accepted, not whether the move worked: a drop that ends in an error box still
        // returns true.
        const QPoint p = At(Target);
        bool accept = true;
        Tree->OnDragOver(Tree, Tree, p.x(), p.y(), dsDragMove, accept);
        if (accept)
            Tree->OnDragDrop(Tree, Tree, p.x(), p.y());
        return accept;
    }

    // Seen gathers the boxes of the whole test, and Press names the button for the next ones.
    // Declared before Form, the watcher is still there while the window is being destroyed.
    TModalWatcher Boxes;
    std::unique_ptr<TMainWindow> Form;
    TMSTreeNode* Root = nullptr;
    TMSTreeView* Tree = nullptr;
};

TEST_F(TidyCommands, RenameThroughTheTreesEditor) {
    File("Daily.url", Shortcut("https://daily.example/"));
    File("Weekly.url", Shortcut("https://weekly.example/"));
    Show();
    // The key is the path below Favorites with backslashes. The result is recorded under the old
    // name so that the test can see it follow the file to "\Morning.url".
    Form->Store().CheckResults().Record("\\Daily.url", imgLinkOk);
    const auto rename = [&](TMSTreeNode* Node, const QString& Typed) {
        Tree->SetSelected(Node);
        EntryOf(*Form, "&Rename")->trigger();
        auto* editor = Tree->findChild<QLineEdit*>("TreeLabelEditor");
        // A failed ASSERT leaves only this lambda; the test itself goes on with its next line.
        ASSERT_NE(editor, nullptr);
        editor->setText(Typed);
        QTest::keyClick(editor, Qt::Key_Return);
    };

    TMSTreeNode* daily = Child(Root, "Daily");
    rename(daily, "Morning");
    EXPECT_EQ(daily->Text(), "Morning");
    EXPECT_EQ(readBytes(Path("Morning.url")), Shortcut("https://daily.example/"));
    EXPECT_EQ(Form->Store().CheckResults().LookUp("\\Morning.url"), imgLinkOk);
    EXPECT_TRUE(Boxes.Seen.empty());

    // Two refusals in a row: the first name belongs to Weekly.url, and the second node is the
    // Favorites folder itself. Both nodes must show their old text afterwards.
    rename(daily, "Weekly");
    rename(Root, "Elsewhere");
    EXPECT_EQ(Boxes.Seen,
              (std::vector<std::string>{ErrorBox + "A Item with this name already exists...|Cancel",
                                        ErrorBox + "Error renaming file!|Cancel"}));
    EXPECT_EQ(daily->Text(), "Morning");
    EXPECT_EQ(Root->Text(), Favorites);
    EXPECT_EQ(readBytes(Path("Weekly.url")), Shortcut("https://weekly.example/"));
}

TEST_F(TidyCommands, DeleteAsksOnceThenTrashesTheSelection) {
    File("KeepA.url");
    File("GoneB.url");
    File("Old/GoneC.url");
    Show();
    TMSTreeNode* a = Child(Root, "KeepA");
    TMSTreeNode* b = Child(Root, "GoneB");
    TMSTreeNode* old = Child(Root, "Old");

    // A link and a folder are selected together, so one question has to cover both.
    Tree->SetSelected(b);
    Tree->AddToSelection(old);
    Boxes.Press = "Cancel";
    EntryOf(*Form, "&Delete")->trigger();
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{ConfirmBox});
    // The three are KeepA, GoneB and Old: cancelling leaves the tree and the files as they were.
    EXPECT_EQ(Root->Count(), 3);
    EXPECT_TRUE(fs::exists(Path("GoneB.url")));

    Boxes.Press = "&Yes";
    EntryOf(*Form, "&Delete")->trigger();
    // Seen still holds the cancelled question, so 2 means one new box for two deleted items.
    EXPECT_EQ(Boxes.Seen.size(), 2u);
    EXPECT_EQ(Texts(Root), std::vector<std::string>{"KeepA"});
    // The same node object, not just the same text: the remaining row was kept, not rebuilt.
    EXPECT_EQ(Child(Root, "KeepA"), a);
    EXPECT_FALSE(fs::exists(Path("Old")));
    // The folder goes to the trash as one entry, taking GoneC.url with it.
    EXPECT_FALSE(TrashedFrom(Path("Old")).empty());
    EXPECT_FALSE(TrashedFrom(Path("GoneB.url")).empty());
    EXPECT_TRUE(fs::exists(Path("KeepA.url")));
}

TEST_F(TidyCommands, DragAndDropMovesOnlyThePressedLink) {
    File("News/Daily.url", Shortcut("https://daily.example/"));
    File("News/Weekly.url");
    File("Tech/Blog.url");
    File("Later/Already.url");
    File("Clash/Daily.url", "the other one");
    File("Top.url");
    Show();
    TMSTreeNode* news = Child(Root, "News");
    TMSTreeNode* tech = Child(Root, "Tech");
    // Expanding replaces the placeholder with the real links, which the Child calls below need.
    news->Expand(false);
    tech->Expand(false);
    Form->Store().CheckResults().Record("\\News\\Daily.url", imgLinkBroken);

    // A folder is refused everywhere.
    Tree->SetSelected(tech);
    // The refusal comes from the drag-over handler, so DragTo does not call the drop handler.
    EXPECT_FALSE(DragTo(news));
    EXPECT_FALSE(DragTo(Root));

    // Two links selected; the pressed one, the caret, is the one that moves.
    Tree->SetSelected(Child(news, "Weekly"));
    Tree->SetSelected(Child(news, "Daily"));
    // Adding Weekly leaves the caret on Daily, as the next line makes sure before the drag relies
    // on it.
    Tree->AddToSelection(Child(news, "Weekly"));
    ASSERT_EQ(Tree->Selected()->Text(), "Daily");
    // A drop on a link goes into the folder that holds the link, here Tech.
    EXPECT_TRUE(DragTo(Child(tech, "Blog")));
    EXPECT_EQ(Texts(tech), (std::vector<std::string>{"Blog", "Daily"}));
    EXPECT_EQ(Texts(news), std::vector<std::string>{"Weekly"});
    EXPECT_TRUE(fs::exists(Path("Tech/Daily.url")));
    EXPECT_TRUE(fs::exists(Path("News/Weekly.url")));
    // The check result moves along in both places: the node's image, and the stored key, which
    // goes from "\News\Daily.url" to "\Tech\Daily.url".
    EXPECT_EQ(Child(tech, "Daily")->ImageIndex(), imgLinkBroken);
    EXPECT_EQ(Form->Store().CheckResults().LookUp("\\Tech\\Daily.url"), imgLinkBroken);

    // Into a folder not listed yet: after its first expansion the link is there once.
    Tree->SetSelected(Child(tech, "Daily"));
    TMSTreeNode* later = Child(Root, "Later");
    // Later still has just its placeholder in the tree, while its disk folder now holds
    // Already.url and Daily.url. A node added by the drop as well as by the later listing would
    // appear twice.
    EXPECT_TRUE(DragTo(later));
    later->Expand(false);
    const auto listed = Texts(later);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), std::string("Daily")), 1);
    EXPECT_EQ(Child(later, "Daily")->ImageIndex(), imgLinkBroken);

    // Already and Daily, with no placeholder left over.
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), std::string("Daily")), 1);

    // A folder that holds that name already refuses, and loses nothing.
    Tree->SetSelected(Child(later, "Daily"));
    // The drag over Clash is accepted; the name clash shows up at the drop, as the error box.
    EXPECT_TRUE(DragTo(Child(Root, "Clash")));
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{ErrorBox + "Error moving Item!|Cancel"});
    EXPECT_EQ(readBytes(Path("Clash/Daily.url")), "the other one");
    EXPECT_TRUE(fs::exists(Path("Later/Daily.url")));
    EXPECT_EQ(Child(Root, "Clash")->Count(), 1); // still only its placeholder

    // Onto a link at the top level: the Favorites folder itself, keyed "\name.url".
    Tree->SetSelected(Child(later, "Daily"));
    EXPECT_TRUE(DragTo(Child(Root, "Top")));
    EXPECT_EQ(Root->GetLastChild()->Text(), "Daily");
    EXPECT_EQ(readBytes(Path("Daily.url")), Shortcut("https://daily.example/"));
    EXPECT_EQ(Form->Store().CheckResults().LookUp("\\Daily.url"), imgLinkBroken);
    // The old key must be gone, or a later link of that name in Later would inherit a result that
    // is not its own.
    EXPECT_FALSE(Form->Store().CheckResults().LookUp("\\Later\\Daily.url"));
}

TEST_F(TidyCommands, PointerPicksTheNodeAndShowsItsAddress) {
    File("Daily.url", Shortcut("https://daily.example/"));
    File("Folder/x.url");
    Show();
    TMSTreeNode* daily = Child(Root, "Daily");
    TMSTreeNode* folder = Child(Root, "Folder");
    QWidget* viewport = Tree->viewport();

    // A right click selects the node under the pointer, so the menu acts on it.
    QTest::mouseClick(viewport, Qt::RightButton, {}, At(daily));
    // The right click has opened the menu, which is closed here so that it does not take the mouse
    // events that follow.
    ContextMenuOf(*Form)->close();
    EXPECT_EQ(Tree->Selected(), daily);
    // Five pixels above the bottom edge lies below the last of the few rows, so this click hits no
    // node and clears the selection.
    QTest::mouseClick(viewport, Qt::MiddleButton, {}, QPoint(5, viewport->height() - 5));
    EXPECT_EQ(Tree->Selected(), nullptr);

    QLabel* panel = StatusPanelOf(*Form, "Address under the pointer");
    QTest::mouseMove(viewport, At(daily));
    EXPECT_EQ(panel->text(), ""); // nothing selected: no address
    Tree->SetSelected(folder);
    // The pointer already rests on Daily from the step above; going over Folder first makes the
    // next move enter Daily's row anew.
    QTest::mouseMove(viewport, At(folder));
    QTest::mouseMove(viewport, At(daily));
    EXPECT_EQ(panel->text(), "https://daily.example/");
    // Empty space keeps the last address shown, while a folder's row, tried next, clears it.
    QTest::mouseMove(viewport, QPoint(5, viewport->height() - 5));
    EXPECT_EQ(panel->text(), "https://daily.example/");
    QTest::mouseMove(viewport, At(folder));
    EXPECT_EQ(panel->text(), "");
}

TEST_F(TidyCommands, AddressEditorWritesOnlyTheAddress) {
    // The text around the address holds two decoys, a BASEURL line in an earlier section and a URL
    // line in a later one. Comparing the whole file shows that both stay, along with the other
    // lines and their line ends.
    const std::string head = "[DEFAULT]\r\nBASEURL=https://old.example/\r\n[InternetShortcut]\r\n";
    const std::string tail = "\r\nIconIndex=3\r\n[Other]\r\nURL=keep\r\n";
    File("Daily.url", head + "URL=https://old.example/" + tail);
    File("Other.url", Shortcut("https://other.example/"));
    Show();
    TMSTreeNode* daily = Child(Root, "Daily");
    QFrame* panel = NamedIn<QFrame>(*Form, "Edit url");

    Tree->SetSelected(daily);
    // The editor starts from what the address bar holds at that moment, not from the address in
    // the file.
    AddressBarOf(*Form)->setText("typed in the bar");
    EntryOf(*Form, "&Edit url ...")->trigger();
    // The panel's x position tells its state: 16 when open, the value of ParkedLeftOf when closed.
    EXPECT_EQ(panel->x(), 16);
    EXPECT_EQ(NamedIn<QLineEdit>(*Form, "New address")->text(), "typed in the bar");
    NamedIn<QLineEdit>(*Form, "New address")->setText("https://new.example/");
    ButtonOf(*Form, "ok")->click();
    EXPECT_EQ(readBytes(Path("Daily.url")), head + "URL=https://new.example/" + tail);
    EXPECT_EQ(AddressBarOf(*Form)->text(), "https://new.example/");
    EXPECT_EQ(panel->x(), ParkedLeftOf(*Form));
    EXPECT_EQ(NamedIn<QLineEdit>(*Form, "New address")->text(), "");

    // Another node picked while the panel is open: it closes, nothing is written.
    EntryOf(*Form, "&Edit url ...")->trigger();
    NamedIn<QLineEdit>(*Form, "New address")->setText("https://never.example/");
    Tree->SetSelected(Child(Root, "Other"));
    EXPECT_EQ(panel->x(), ParkedLeftOf(*Form));
    EXPECT_EQ(readBytes(Path("Daily.url")), head + "URL=https://new.example/" + tail);

    // The caption strip drags the open panel, with the left button only, and never out of the
    // window.
    EntryOf(*Form, "&Edit url ...")->trigger();
    const QPoint start = panel->pos();
    QLabel* strip = NamedIn<QLabel>(*Form, "Move the url editor");
    QTest::mousePress(strip, Qt::RightButton, {}, QPoint(3, 3));
    QTest::mouseMove(strip, QPoint(43, 23));
    QTest::mouseRelease(strip, Qt::RightButton, {}, QPoint(43, 23));
    EXPECT_EQ(panel->pos(), start);
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(strip, QPoint(43, 23));
    // The strip has moved along with the panel, so the pointer is again at (3, 3) within it. The
    // shift is the pointer's way from the press: (43, 23) less (3, 3) gives (40, 20).
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(panel->pos(), start + QPoint(40, 20));
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseMove(strip, QPoint(5000, 5000));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(3, 3));
    // QRect's right() and bottom() are the last pixels inside, such as x + width - 1, so a panel
    // that ends flush with the window passes.
    EXPECT_LE(panel->geometry().right(), panel->parentWidget()->width());
    EXPECT_LE(panel->geometry().bottom(), panel->parentWidget()->height());
    ButtonOf(*Form, "cancel")->click();

    // A write that fails is shown by the general error display; the panel stays open.
    Tree->SetSelected(daily);
    EntryOf(*Form, "&Edit url ...")->trigger();
    // Written as it is, the line break would put "[Evil]" on a line of its own, where it reads as
    // a section header. The write is refused and the file keeps its bytes.
    NamedIn<QLineEdit>(*Form, "New address")->setText("https://a.example/\n[Evil]");
    ButtonOf(*Form, "ok")->click();
    ASSERT_EQ(Boxes.Seen.size(), 1u);
    // Only the start of the message is compared; what follows it is left open.
    EXPECT_EQ(Boxes.Seen[0].rfind("Mosswick|3|Unable to write to ", 0), 0u) << Boxes.Seen[0];
    EXPECT_EQ(panel->x(), 16);
    EXPECT_EQ(AddressBarOf(*Form)->text(), "https://new.example/");
    EXPECT_EQ(readBytes(Path("Daily.url")), head + "URL=https://new.example/" + tail);
}

TEST_F(TidyCommands, CopyAndBrowseReachTheClipboardAndTheOpener) {
    File("Daily.url", Shortcut("https://daily.example/page?x=1"));
    File("Folder/x.url");
    Show();
    UrlCatcher catcher;
    // The handler is set for the whole process and for https addresses only, so the addresses in
    // this test must use that scheme. It is taken back below while catcher still exists.
    QDesktopServices::setUrlHandler("https", &catcher, "open");

    Tree->SetSelected(Child(Root, "Daily"));
    // A known text in the clipboard first, so that the check cannot pass on something left there
    // earlier.
    QApplication::clipboard()->setText("before");
    EntryOf(*Form, "&Copy link")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "https://daily.example/page?x=1");
    // Three ways to open an address: the menu entry, a double click on the row, and the "go"
    // button, which takes the text typed in the bar. Each adds one entry to catcher.Opened, in
    // this order.
    EntryOf(*Form, "&Browse url")->trigger();
    QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, At(Child(Root, "Daily")));
    AddressBarOf(*Form)->setText("https://typed.example/");
    ButtonOf(*Form, "go")->click();

    // A double click on a folder opens nothing.
    Tree->SetSelected(Child(Root, "Folder"));
    AddressBarOf(*Form)->setText("https://folder.example/");
    // With a folder selected the entry opens nothing, even though the address bar holds an
    // address, so the list below ends at three.
    EntryOf(*Form, "&Browse url")->trigger();
    QDesktopServices::unsetUrlHandler("https");

    EXPECT_EQ(catcher.Opened,
              (QStringList{"https://daily.example/page?x=1", "https://daily.example/page?x=1",
                           "https://typed.example/"}));
}

TEST_F(TidyCommands, ExpandFullLoadsEveryLevelOnce) {
    File("Top/A/B/C/deep.url");
    File("Top/A/side.url");
    File("Top/Z/z.url");
    // More rows than the window shows at its smallest, so the tree can scroll.
    for (int i = 0; i < 40; ++i)
        File("Top/Z/more" + std::to_string(i) + ".url");
    // Back leads to Top, which contains it, so an expansion that followed it each time would have
    // no end.
    fs::create_directory_symlink(Path("Top"), Path("Top/A/Back"));
    Show();
    TMSTreeNode* top = Child(Root, "Top");

    Tree->SetSelected(top);
    // The plain command opens one level: A is listed, but it is closed and still holds its
    // placeholder.
    EntryOf(*Form, "Ex&pand node")->trigger();
    EXPECT_TRUE(top->Expanded());
    EXPECT_FALSE(Child(top, "A")->Expanded());
    EXPECT_EQ(Child(top, "A")->GetFirstChild()->Text(), PlaceholderText);

    EntryOf(*Form, "Expand node &full")->trigger();
    TMSTreeNode* a = Child(top, "A");
    TMSTreeNode* c = Child(Child(a, "B"), "C");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(a->Expanded());
    EXPECT_TRUE(c->Expanded());
    EXPECT_EQ(Texts(c), std::vector<std::string>{"deep"});
    EXPECT_TRUE(Child(top, "Z")->Expanded());
    // The link back up is shown, but not opened into itself again.
    TMSTreeNode* back = Child(a, "Back");
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->Expanded());
    // Expanding fully scrolls the tree until Top is the first row, which needs the many rows under
    // Z to leave room for scrolling.
    EXPECT_EQ(Tree->TopItem(), top);
}

} // namespace

#include "test_tidy_commands.moc"
