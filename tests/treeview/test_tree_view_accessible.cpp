// What a screen reader learns of the tree through QAccessible: one child per visible row with
// its text, its description, its expanded and selected state; rows that go away are never read.
#include "TreeViewFixture.h"

#include <QAccessible>

namespace {

// Reads the control's accessible interface as a screen reader would and compares each answer with
// the nodes behind it. The helpers ask for the interface again on each call, so the row names
// reflect the tree as it stands at that moment. The single test is one sequence, from collapsed to
// expanded, clicked and deleted, and each stage builds on the state left by the one before.
class TreeViewAccessible : public TreeViewFixture {
protected:
    QAccessibleInterface* Tree() { return QAccessible::queryAccessibleInterface(View.get()); }

    std::vector<std::string> RowNames() {
        std::vector<std::string> names;
        for (int i = 0; i < Tree()->childCount(); ++i)
            names.push_back(Tree()->child(i)->text(QAccessible::Name).toStdString());
        return names;
    }
};

TEST_F(TreeViewAccessible, RowsTellTextDescriptionExpansionAndSelection) {
    TMSTreeNode* news = Items().Add(nullptr, "News");
    TMSTreeNode* daily = Items().AddChild(news, "Daily");
    Items().AddChild(news, "Weekly");
    TMSTreeNode* tools = Items().Add(nullptr, "Tools");
    Items().AddChild(tools, "Hidden");
    View->OnGetAccessibleDescription = [](const TMSTreeNode* Node) {
        return QString::fromStdString("about " + Node->Text());
    };

    QAccessibleInterface* tree = Tree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_TRUE(tree->state().multiSelectable);
    // Daily, Weekly and Hidden are missing because their parents are still collapsed.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"News", "Tools"}));
    QAccessibleInterface* newsRow = tree->child(0);
    EXPECT_EQ(newsRow->role(), QAccessible::TreeItem);
    EXPECT_EQ(newsRow->text(QAccessible::Description), "about News");
    EXPECT_EQ(newsRow->parent(), tree);
    EXPECT_EQ(tree->indexOfChild(tree->child(1)), 1);
    EXPECT_TRUE(newsRow->state().expandable);
    EXPECT_TRUE(newsRow->state().collapsed);
    EXPECT_FALSE(newsRow->state().expanded);

    // newsRow was fetched while the node was shut, so the checks below also prove that an
    // interface reads the node's present state. Tools stays shut and moves from child 1 to child
    // 3.
    news->Expand(false);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"News", "Daily", "Weekly", "Tools"}));
    EXPECT_TRUE(newsRow->state().expanded);
    EXPECT_EQ(tree->child(0), newsRow); // the same row keeps its interface

    Click(daily);
    QAccessibleInterface* dailyRow = tree->child(1);
    EXPECT_TRUE(dailyRow->state().selected);
    EXPECT_TRUE(dailyRow->state().focused);
    EXPECT_FALSE(dailyRow->state().expandable);
    EXPECT_EQ(tree->focusChild(), dailyRow);
    EXPECT_EQ(tree->text(QAccessible::Value), "Daily");
    // The row's own rectangle is fed back to childAt, so both must use the same coordinates, which
    // in QAccessible are those of the screen.
    const QRect r = dailyRow->rect();
    EXPECT_EQ(tree->childAt(r.center().x(), r.center().y()), dailyRow);

    // A deleted row's interface turns invalid and says nothing.
    const QAccessible::Id id = QAccessible::uniqueId(dailyRow);
    // The id is taken beforehand because dailyRow must not be followed once its node is gone.
    daily->Delete();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"News", "Weekly", "Tools"}));
    QAccessibleInterface* gone = QAccessible::accessibleInterface(id);
    EXPECT_TRUE(gone == nullptr || !gone->isValid());
}

} // namespace
