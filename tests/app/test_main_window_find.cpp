// Finding links by words through the main window on the offscreen platform: Ctrl+F over folders
// never opened, the selection it leaves, and F3 going round.
#include "app/MainWindow.h"
#include "tests/app/FavoritesFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"
#include "tests/support/PumpUntil.h"

#include <QInputDialog>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace mosswick::test;

namespace {

class MainWindowFind : public TFavoritesFixture {
protected:
    // Shown and active: the keys of the window work only in the active window.
    void Show() {
        Form = std::make_unique<TMainWindow>(nullptr, Data);
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(PumpUntil([this] { return Form->isActiveWindow(); }));
    }

    // A key in the tree, the window active (the offscreen platform gives no activation back
    // when a dialog closes, as a desktop does).
    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        Form->activateWindow();
        ASSERT_TRUE(PumpUntil([this] { return Form->isActiveWindow(); }));
        QTest::keyClick(TreeOf(*Form), Key, Modifiers);
    }

    // Ctrl+F in the tree, the dialog answered with Words (nothing typed: cancelled).
    void Find(const QString& Words, QString* Offered = nullptr) {
        Boxes.OnDialog = [&](QWidget* Dialog) {
            auto* input = qobject_cast<QInputDialog*>(Dialog);
            ASSERT_NE(input, nullptr);
            if (Offered)
                *Offered = input->textValue();
            if (Words.isNull()) {
                input->reject();
                return;
            }
            input->setTextValue(Words);
            input->accept();
        };
        Key(Qt::Key_F, Qt::ControlModifier);
    }

    std::vector<std::string> Selection() const {
        std::vector<std::string> paths;
        for (int i = 0; i < TreeOf(*Form)->SelectionCount(); ++i)
            paths.push_back(Form->Store().ItemPath(TreeOf(*Form)->Selections(i)));
        return paths;
    }
    std::string Caret() const {
        const TMSTreeNode* caret = TreeOf(*Form)->Selected();
        return caret ? Form->Store().ItemPath(caret) : std::string();
    }

    TModalWatcher Boxes;
    std::unique_ptr<TMainWindow> Form;
};

// Links below folders never opened are found by name and by address, in any letter case, in the
// tree's order; the folders on the way open, the caret goes to the first; F3 moves it on, round
// past the last, the selection staying as the search made it.
TEST_F(MainWindowFind, CtrlFFindsInFoldersNotOpenedAndF3GoesOn) {
    File("Top.url", Shortcut("http://example.org/"));
    File("Food/Soup recipe.url", Shortcut("http://soup.example.org/"));
    File("Food/Deep/Bread.url", Shortcut("http://example.org/RECIPES/bread"));
    File("Food/Deep/Cheese.url", Shortcut("http://cheese.example.org/"));
    File("Other/Tools.url", Shortcut("http://tools.example.org/"));
    File("Other/Recipe box.url", Shortcut("http://box.example.org/"));
    Show();
    TMSTreeNode* food = Child(Form->Store().RootNode(), "Food");
    TMSTreeNode* other = Child(Form->Store().RootNode(), "Other");
    ASSERT_FALSE(food->Expanded());

    QString offered;
    Find("Recipe", &offered);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_TRUE(Boxes.Seen.empty());
    // The links come in the tree's order, whatever the listing puts first.
    std::vector<std::string> found;
    for (TMSTreeNode* node = TreeOf(*Form)->Items().GetFirstNode(); node; node = node->GetNext())
        for (const char* hit :
             {"\\Food\\Soup recipe.url", "\\Food\\Deep\\Bread.url", "\\Other\\Recipe box.url"})
            if (Form->Store().ItemPath(node) == hit)
                found.push_back(hit);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(Selection(), found);
    EXPECT_EQ(Caret(), found[0]);
    EXPECT_TRUE(food->Expanded());
    EXPECT_TRUE(Child(food, "Deep")->Expanded());
    EXPECT_TRUE(other->Expanded());
    EXPECT_EQ(Form->statusBar()->currentMessage().toStdString(), "3 links found (F3: the next)");

    for (const std::size_t next : {1u, 2u, 0u, 1u}) {
        Key(Qt::Key_F3);
        EXPECT_EQ(Caret(), found[next]);
        std::vector<std::string> selected = Selection();
        std::sort(selected.begin(), selected.end());
        std::vector<std::string> expected = found;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
    }

    // The words are offered again; words no link holds change nothing but say so.
    Find("no such words", &offered);
    EXPECT_EQ(offered, "Recipe");
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{
                              "Mosswick|0|No link's name or address holds these words.|OK"});
    EXPECT_EQ(Caret(), found[1]);
    Boxes.Seen.clear();
    Find(QString());
    EXPECT_TRUE(Boxes.Seen.empty());
}

// F3 before any search asks for the words; after a refresh has folded the tree up again, it
// still finds links in folders not listed yet.
TEST_F(MainWindowFind, F3AsksFirstAndFindsAfterARefresh) {
    File("A/B/Needle.url", Shortcut("http://example.org/"));
    File("Hay.url", Shortcut("http://example.org/"));
    Show();
    Boxes.OnDialog = [](QWidget* Dialog) {
        auto* input = qobject_cast<QInputDialog*>(Dialog);
        ASSERT_NE(input, nullptr);
        input->setTextValue("needle");
        input->accept();
    };
    Key(Qt::Key_F3);
    EXPECT_EQ(Caret(), "\\A\\B\\Needle.url");
    ButtonOf(*Form, "refresh")->click();
    ASSERT_NE(Caret(), "\\A\\B\\Needle.url");
    Key(Qt::Key_F3);
    EXPECT_EQ(Caret(), "\\A\\B\\Needle.url");
}

} // namespace
