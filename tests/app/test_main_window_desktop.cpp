// The main window as a desktop program: the keyboard (the tree's focus at start, the url
// editor by keys, Delete), an address no program opens, what a screen reader learns, and the
// window's place remembered between runs.
#include "app/MainWindow.h"
#include "app/WindowPlacement.h"
#include "tests/app/FavoritesFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"
#include "tests/support/DarkPalette.h"
#include "tests/support/PumpUntil.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace mosswick::test;

namespace {

// Each test here puts shortcut files on disk, opens a real main window over them, sends it
// synthetic keys or menu commands, and then reads back the focus, the files, the accessibility
// state or the drawn pixels. The files are made before ShowActive so that the starting window
// already finds them. Most checks follow a key press with no wait, so the window has to finish the
// work inside that key event. The two WindowPlacement tests need no fixture: they hand rectangles
// and ini text straight to the placement functions, and only the last step builds a window.
class DesktopWindow : public TFavoritesFixture {
protected:
    std::unique_ptr<TMainWindow> ShowActive() {
        auto form = std::make_unique<TMainWindow>(nullptr, Data);
        form->show();
        form->activateWindow();
        // The wait matters because Qt reports no focus widget until the window is active, and the
        // tests send their keys to Focus(). It is EXPECT and not ASSERT because a fatal gtest
        // assertion can't be used in a function that returns a value.
        EXPECT_TRUE(PumpUntil([&] { return form->isActiveWindow(); }));
        return form;
    }

    static QWidget* Focus() { return QApplication::focusWidget(); }
    // A panel is put away by position: its left edge stands at or past the form's right edge.
    // Nothing is asked here about its visible flag.
    static bool Parked(const TMainWindow& Form) {
        return NamedIn<QFrame>(Form, "Edit url")->x() >= Form.width();
    }
};

TEST_F(DesktopWindow, TheUrlEditorWorksByKeysAndGivesTheFocusBackToTheTree) {
    File("a.url", Shortcut("http://old.example/"));
    TModalWatcher boxes;
    auto form = ShowActive();
    EXPECT_EQ(Focus(), TreeOf(*form));
    TreeOf(*form)->SetSelected(Child(form->Store().RootNode(), "a"));

    // Return is "ok": what is typed replaces the whole address.
    EntryOf(*form, "&Edit url ...")->trigger();
    ASSERT_EQ(Focus(), NamedIn<QLineEdit>(*form, "New address"));
    // The old address has to be selected in full, or the keys typed next would be added to it
    // instead of replacing it.
    EXPECT_EQ(NamedIn<QLineEdit>(*form, "New address")->selectedText(), "http://old.example/");
    QTest::keyClicks(Focus(), "http://new.example/");
    QTest::keyClick(Focus(), Qt::Key_Return);
    EXPECT_EQ(Disk.readFile("Favorites/a.url"), Shortcut("http://new.example/"));
    EXPECT_TRUE(Parked(*form));
    EXPECT_EQ(Focus(), TreeOf(*form));
    EXPECT_EQ(AddressBarOf(*form)->text(), "http://new.example/");

    // Escape closes it without writing.
    EntryOf(*form, "&Edit url ...")->trigger();
    ASSERT_EQ(Focus(), NamedIn<QLineEdit>(*form, "New address"));
    // Typing a different address first gives Escape something to discard; with the text untouched,
    // a wrongful write would leave the same bytes and go unnoticed.
    QTest::keyClicks(Focus(), "http://typed.example/");
    QTest::keyClick(Focus(), Qt::Key_Escape);
    EXPECT_EQ(Disk.readFile("Favorites/a.url"), Shortcut("http://new.example/"));
    EXPECT_TRUE(Parked(*form));
    EXPECT_EQ(Focus(), TreeOf(*form));

    // A parked panel is never reached by Tab.
    for (int step = 0; step < 12; ++step) {
        // Each Tab goes to the widget the previous one reached, so the loop walks the focus chain
        // and doesn't restart from the tree.
        QTest::keyClick(Focus(), Qt::Key_Tab);
        EXPECT_FALSE(NamedIn<QFrame>(*form, "Edit url")->isAncestorOf(Focus()));
    }
    EXPECT_TRUE(boxes.Seen.empty());
}

TEST_F(DesktopWindow, TheDeleteKeyAsksAndTrashesTheSelection) {
    File("a.url", Shortcut("http://a.example/"));
    File("b.url", Shortcut("http://b.example/"));
    auto form = ShowActive();
    TreeOf(*form)->SetSelected(Child(form->Store().RootNode(), "a"));
    // The user answers "&Yes".
    std::vector<std::string> asked;
    // The confirmation box runs its own event loop inside the key press below, so the test can't
    // answer it in the next statement. This timer keeps firing in that inner loop and answers from
    // there.
    QTimer yes;
    QObject::connect(&yes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks also arrive while no box is up or before it is shown; they are passed over, so
        // only a visible box is recorded.
        if (!box || !box->isVisible())
            return;
        // Title and text are noted before the click, while the box is certain to be still open.
        // One entry is added per box answered, so the comparison below also proves that the
        // question came just once.
        asked.push_back((box->windowTitle() + "|" + box->text()).toStdString());
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "&Yes")
                button->click();
    });
    yes.start(5);

    QTest::keyClick(TreeOf(*form), Qt::Key_Delete);

    ASSERT_EQ(asked, std::vector<std::string>{"Confirm|Sure to delete this Item ?"});
    EXPECT_FALSE(fs::exists(Favorites + "/a.url"));
    EXPECT_TRUE(fs::exists(Favorites + "/b.url"));
    EXPECT_EQ(Child(form->Store().RootNode(), "a"), nullptr);

    // In the label editor Delete is a key of the text.
    TMSTreeNode* b = Child(form->Store().RootNode(), "b");
    TreeOf(*form)->SetSelected(b);
    EntryOf(*form, "&Rename")->trigger();
    ASSERT_TRUE(TreeOf(*form)->IsEditing());
    auto* editor = TreeOf(*form)->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    // The label is the single letter "b", so Home and then Delete leave it empty. The timer is
    // still running, and a second question would have been answered and counted in asked.
    EXPECT_EQ(editor->text(), "");
    EXPECT_EQ(asked.size(), 1u);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(fs::exists(Favorites + "/b.url"));
}

TEST_F(DesktopWindow, AnAddressNoProgramOpensIsToldInABox) {
    TModalWatcher boxes;
    auto form = ShowActive();
    QLineEdit* bar = AddressBarOf(*form);
    // Return in the address bar is "go", and does nothing while "go" has nothing to open.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_TRUE(boxes.Seen.empty());
    // The first pass clicks the button and the second presses Return. Seen is emptied each time,
    // so both ways must produce exactly one box of their own.
    for (const bool byKey : {false, true}) {
        boxes.Seen.clear();
        bar->setText("www.example.org/no-scheme");
        if (byKey)
            QTest::keyClick(bar, Qt::Key_Return);
        else
            ButtonOf(*form, "go")->click();
        EXPECT_EQ(boxes.Seen,
                  std::vector<std::string>{"Mosswick|2|No program could open this address:\n"
                                           "www.example.org/no-scheme|OK"})
            << (byKey ? "Return" : "go");
    }
}

// What is out of sight is out of reach: Tab goes round the controls the user sees and no other,
// screen readers are told the hidden buttons and the parked panels are not showing, and Escape
// puts a shown panel away wherever the focus is.
TEST_F(DesktopWindow, ControlsOutOfSightTakeNoKeysAndAreHiddenFromScreenReaders) {
    File("a.url", Shortcut("http://a.example/"));
    auto form = ShowActive();
    QWidget* help = NamedIn<QFrame>(*form, "Help");
    QWidget* editor = NamedIn<QFrame>(*form, "Edit url");
    // Presses the key eight times and gathers every widget that took the focus. The set drops
    // repeats and order, so with two controls in the round, four trips still give two entries, and
    // one stray stop would make the comparison fail.
    const auto tabRound = [&](Qt::Key Key) {
        std::set<QWidget*> reached;
        for (int step = 0; step < 8; ++step) {
            QTest::keyClick(Focus(), Key);
            reached.insert(Focus());
        }
        return reached;
    };
    const std::set<QWidget*> inSight = {AddressBarOf(*form), TreeOf(*form)};
    EXPECT_EQ(tabRound(Qt::Key_Tab), inSight);
    EXPECT_EQ(tabRound(Qt::Key_Backtab), inSight);

    // Asks the accessibility interface, which is what a screen reader sees, and not the widget's
    // own visible flag.
    const auto showing = [](QWidget* Control) {
        return !QAccessible::queryAccessibleInterface(Control)->state().invisible;
    };
    const std::pair<const char*, QWidget*> outOfSight[] = {
        {"save data", ButtonOf(*form, "save data")},
        {"load data", ButtonOf(*form, "load data")},
        {"Help", help},
        {"close", ButtonOf(*form, "close")},
        {"Edit url", editor},
        {"New address", NamedIn<QLineEdit>(*form, "New address")},
    };
    for (const auto& [name, control] : outOfSight)
        EXPECT_FALSE(showing(control)) << name;
    EXPECT_TRUE(showing(TreeOf(*form)));

    // Escape closes the help panel, with the focus in the tree or in the address bar.
    for (QWidget* focus : std::initializer_list<QWidget*>{TreeOf(*form), AddressBarOf(*form)}) {
        focus->setFocus();
        EntryOf(*form, "&Help ...")->trigger();
        EXPECT_TRUE(showing(help));
        EXPECT_TRUE(showing(ButtonOf(*form, "close")));
        // The key goes to whatever holds the focus after the panel has opened, which need not be
        // the widget focused above.
        QTest::keyClick(Focus(), Qt::Key_Escape);
        EXPECT_FALSE(showing(help));
        EXPECT_EQ(help->x(), ParkedLeftOf(*form));
    }
    // The url editor first, then the help panel.
    TreeOf(*form)->SetSelected(Child(form->Store().RootNode(), "a"));
    EntryOf(*form, "&Help ...")->trigger();
    EntryOf(*form, "&Edit url ...")->trigger();
    // With both panels open, the focus is moved outside them, so Escape has to find the panel to
    // close without help from the focus.
    AddressBarOf(*form)->setFocus();
    QTest::keyClick(Focus(), Qt::Key_Escape);
    EXPECT_FALSE(showing(editor));
    EXPECT_TRUE(showing(help));
    QTest::keyClick(Focus(), Qt::Key_Escape);
    EXPECT_FALSE(showing(help));
    EXPECT_EQ(tabRound(Qt::Key_Tab), inSight);
    EXPECT_EQ(Disk.readFile("Favorites/a.url"), Shortcut("http://a.example/"));
}

TEST_F(DesktopWindow, ScreenReadersHearEveryControlAndEveryRowsVerdict) {
    File("ok.url");
    File("broken.url");
    File("Folder/x.url");
    auto form = ShowActive();
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) ||
                             qobject_cast<QLineEdit*>(widget) || qobject_cast<QFrame*>(widget);
        // A widget whose grandparent is a scroll area sits in that area's viewport. For direct
        // children of the form the grandparent is null, the cast gives null, and they stay in the
        // check.
        if (!control || widget->parentWidget() == nullptr ||
            qobject_cast<QAbstractScrollArea*>(widget->parentWidget()->parentWidget()))
            continue; // the tree's own viewport parts and editor speak through the tree
        QAccessibleInterface* about = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(about, nullptr);
        EXPECT_FALSE(about->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }

    TMSTreeNode* root = form->Store().RootNode();
    // The verdicts are set by hand through the image index, 1 for working and 2 for broken, so no
    // link has to be checked.
    Child(root, "ok")->SetImageIndex(1);
    Child(root, "broken")->SetImageIndex(2);
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(TreeOf(*form));
    EXPECT_EQ(tree->text(QAccessible::Name), "Favorites");
    // Keyed by name, so the order of the rows doesn't matter. A row that is absent reads as an
    // empty description and fails the comparison.
    std::map<QString, QString> said;
    for (int i = 0; i < tree->childCount(); ++i)
        said[tree->child(i)->text(QAccessible::Name)] =
            tree->child(i)->text(QAccessible::Description);
    EXPECT_EQ(said["ok"], "link, working");
    EXPECT_EQ(said["broken"], "link, broken");
    EXPECT_EQ(said["Folder"], "folder");
}

TEST_F(DesktopWindow, OnADarkPaletteTheTreeStaysReadable) {
    File("Search engine.url");
    File("News/Daily paper.url");
    File("Tools/Compiler explorer.url");
    const QPalette light = QApplication::palette();
    QApplication::setPalette(mosswick::test::DarkPalette());
    auto form = ShowActive();
    TMSTreeNode* root = form->Store().RootNode();
    Child(root, "News")->Expand(false);
    Child(Child(root, "News"), "Daily paper")->SetImageIndex(1);
    Child(root, "Search engine")->SetImageIndex(2);

    const QImage image = form->grab().toImage();
    // The palette belongs to the whole application, so it is put back as soon as the picture is
    // taken, before any check, and later tests start with the light one.
    QApplication::setPalette(light);
    // The expand button of the closed folder, in the text colour on the dark background.
    const TRect button = TreeOf(*form)->ExpandButtonRect(Child(root, "Tools"));
    // The button's rectangle is in viewport coordinates while the picture is of the whole form,
    // hence the mapping. Image pixels are device pixels: at a ratio of 2, the point (300, 300) is
    // read at (600, 600).
    const QPoint centre = TreeOf(*form)->viewport()->mapTo(
        form.get(), QPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2));
    EXPECT_GT(qGray(image.pixel(centre * image.devicePixelRatio())), 180);
    EXPECT_LT(qGray(image.pixel(QPoint(300, 300) * image.devicePixelRatio())), 60);
    // Saves the picture for viewing by eye, only when the variable names a folder.
    if (const char* folder = std::getenv("MOSSWICK_GRAB_DIR"))
        image.save(QString::fromLocal8Bit(folder) + "/mainwindow-dark.png");
}

// The screens span x from 0 to 3199. A saved size of 200 by 100 grows to 462 by 445 with its
// corner kept. A left edge of -590 with width 600 leaves 10 columns in sight, too few, so the
// window moves to (0, 0) and keeps its size.
TEST(WindowPlacement, NeverSmallerThanDesignedNorOffEveryScreen) {
    const QSize design(462, 445);
    const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    const struct {
        const char* what;
        QRect saved;
        QRect placed;
    } cases[] = {
        {"as saved", {100, 80, 600, 500}, {100, 80, 600, 500}},
        {"on the second screen", {2000, 300, 600, 500}, {2000, 300, 600, 500}},
        {"too small", {100, 80, 200, 100}, {100, 80, 462, 445}},
        {"mostly off, still graspable", {1200, 760, 600, 500}, {1200, 760, 600, 500}},
        {"right of every screen", {4000, 80, 600, 500}, {0, 0, 600, 500}},
        {"above every screen", {100, -2000, 600, 500}, {0, 0, 600, 500}},
        {"a sliver left on a screen", {-590, 80, 600, 500}, {0, 0, 600, 500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceWindow(c.saved, design, screens), c.placed) << c.what;
}

TEST(WindowPlacement, KeptInAFileOfItsOwnAndBrokenFilesAreIgnored) {
    mosswick::test::TempFolder folder;
    const std::string path = folder.pathOf("config/mosswick/window.ini");
    EXPECT_FALSE(LoadWindowPlacement(path));
    ASSERT_TRUE(SaveWindowPlacement(path, {QRect(-20, 30, 640, 480), true}));
    const auto loaded = LoadWindowPlacement(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Geometry, QRect(-20, 30, 640, 480));
    EXPECT_TRUE(loaded->Maximized);

    // In turn: an empty file, one without a height, a left edge that isn't a number, raw bytes,
    // and a left edge beyond a 32-bit int. The raw bytes carry an explicit length of 9, since the
    // string would otherwise end at its leading zero byte and repeat the empty case.
    for (const std::string& broken :
         std::vector<std::string>{"", "[Window]\nLeft=1\nTop=2\nWidth=3\n",
                                  "[Window]\nLeft=x\nTop=2\nWidth=3\nHeight=4\n"
                                  "Maximized=0\n",
                                  std::string("\0\xff[Window", 9),
                                  "[Window]\nLeft=99999999999\nTop=2\nWidth=3\nHeight=4\n"
                                  "Maximized=0\n"}) {
        folder.createFile("config/mosswick/window.ini", broken);
        EXPECT_FALSE(LoadWindowPlacement(path)) << broken;
    }
    // XDG_CONFIG_HOME must be set when this runs, because a std::string can't be built from the
    // null pointer getenv returns for an unset variable.
    EXPECT_EQ(WindowPlacementPath(),
              std::string(std::getenv("XDG_CONFIG_HOME")) + "/mosswick/window.ini");

    // The window takes it before it is shown, never below its design size.
    ASSERT_TRUE(SaveWindowPlacement(path, {QRect(10, 20, 300, 600), false}));
    TMainWindow form(nullptr, folder.createDir("data"));
    RestoreWindowPlacement(form, path);
    // Width and height are held to the minimum separately: 300 is raised to 462, while 600 is
    // already above 445 and stays.
    EXPECT_EQ(form.geometry().size(), QSize(462, 600));
}

} // namespace
