// The multi-selection as the user makes it with the mouse and the keys: the order of the list,
// the highlights, the flags that shape a caret move, and the ways the list empties.
#include "TreeViewFixture.h"

namespace {

using TreeViewSelection = TreeViewFixture;

TEST_F(TreeViewSelection, ClicksBuildTheListInTheOrderOfSelecting) {
    const auto n = AddRows({"A", "B", "C", "D", "E"});
    LogEvents();

    Click(n[0]);
    Log.clear();
    Click(n[3], Qt::ShiftModifier);
    EXPECT_EQ(List(), "A,D,C,B");
    EXPECT_EQ(Highlighted(), "A,B,C,D");
    // The caret moves at the release, as a native tree decides between click and drag
    // there; the rules run before OnChange, which sees the whole range.
    EXPECT_EQ(Log, (std::vector<std::string>{"changing D", "change D [A,D,C,B]", "down left",
                                             "up left", "click"}));

    // A second Shift click back up extends nothing and drops nothing.
    Click(n[1], Qt::ShiftModifier);
    EXPECT_EQ(List(), "A,D,C,B");
    EXPECT_EQ(View->Selected(), n[1]);
    EXPECT_TRUE(n[3]->Selected());

    // A plain click on the caret moves nothing, so the selection stays.
    Click(n[1]);
    EXPECT_EQ(List(), "A,D,C,B");

    // A plain click elsewhere starts over.
    Click(n[4]);
    EXPECT_EQ(List(), "E");
    EXPECT_EQ(Highlighted(), "E");
}

TEST_F(TreeViewSelection, CtrlTogglesAndCtrlOnTheCaretChangesNothing) {
    const auto n = AddRows({"A", "B", "C"});
    Click(n[0]);
    Click(n[1], Qt::ControlModifier);
    EXPECT_EQ(List(), "A,B");
    EXPECT_EQ(Highlighted(), "A,B");

    // Ctrl on a listed node that is not the caret: out of the list, caret, unhighlighted.
    Click(n[0], Qt::ControlModifier);
    EXPECT_EQ(List(), "B");
    EXPECT_EQ(View->Selected(), n[0]);
    EXPECT_FALSE(n[0]->Selected());
    EXPECT_EQ(Highlighted(), "B");

    // Ctrl on the caret itself moves no caret.
    Click(n[0], Qt::ControlModifier);
    EXPECT_EQ(List(), "B");
    EXPECT_EQ(View->Selected(), n[0]);
}

TEST_F(TreeViewSelection, CtrlShiftAltOrASecondButtonMakeAPlainClick) {
    const auto n = AddRows({"A", "B", "C", "D"});
    const struct {
        Qt::KeyboardModifiers Modifiers;
        const char* Expected;
    } cases[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, "C"},
        {Qt::ShiftModifier | Qt::AltModifier, "C"},
        {Qt::ShiftModifier, "A,C,B"},
    };
    for (const auto& c : cases) {
        Click(n[0]);
        Click(n[2], c.Modifiers);
        EXPECT_EQ(List(), c.Expected) << c.Modifiers.toInt();
    }
}

TEST_F(TreeViewSelection, ShiftArrowsExtendRowByRowAndAPlainArrowStartsOver) {
    const auto n = AddRows({"A", "B", "C", "D"});
    Click(n[0]);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(List(), "A,B,C");
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(View->Selected(), n[1]);
    EXPECT_EQ(List(), "A,B,C");
    Key(Qt::Key_Down);
    EXPECT_EQ(List(), "C");
    EXPECT_EQ(Highlighted(), "C");
}

// Typing a name finds a row, also with Shift held for a capital letter; it never extends the
// selection, which the next command (a delete, say) would act on as a whole.
TEST_F(TreeViewSelection, TypingANameSelectsOnlyTheRowFound) {
    const auto n = AddRows({"alpha", "beta", "Delta", "gamma"});
    Click(n[0]);
    Key(Qt::Key_D, Qt::ShiftModifier);
    EXPECT_EQ(View->Selected(), n[2]);
    EXPECT_EQ(List(), "Delta");
    Key(Qt::Key_Down, Qt::ShiftModifier); // a Shift arrow still extends
    EXPECT_EQ(List(), "Delta,gamma");
}

TEST_F(TreeViewSelection, ARangeFollowsVisibleRowsOnlyAndUpwardsToo) {
    const auto n = AddRows({"A", "F", "G"});
    TMSTreeNode* shown = Items().AddChild(n[1], "F1");
    Items().AddChild(shown, "hidden"); // under a collapsed node: not a row
    n[1]->Expand(false);
    Click(n[2]);
    Click(n[0], Qt::ShiftModifier);
    EXPECT_EQ(List(), "G,A,F,F1");
}

TEST_F(TreeViewSelection, KeysAndFocusEndAPendingCtrlOrShiftClick) {
    const auto n = AddRows({"A", "B", "C", "D"});
    Click(n[0]);
    Click(n[1], Qt::ControlModifier);
    // A program's caret move right after a Ctrl click still toggles...
    View->SetSelected(n[2]);
    EXPECT_EQ(List(), "A,B,C");
    // ...but not after a key press.
    Key(Qt::Key_Control);
    View->SetSelected(n[3]);
    EXPECT_EQ(List(), "D");
}

TEST_F(TreeViewSelection, DeletingTheCaretLeavesTheFocusMarkWithoutHighlight) {
    const auto n = AddRows({"A", "B", "C"});
    Click(n[2]);
    Click(n[1], Qt::ControlModifier);
    EXPECT_EQ(List(), "C,B");
    n[1]->Delete();
    EXPECT_EQ(View->Selected(), n[2]);
    EXPECT_TRUE(n[2]->Focused());
    EXPECT_FALSE(n[2]->Selected());
    EXPECT_EQ(List(), "C");
}

TEST_F(TreeViewSelection, DeletingListedNodesTakesThemOutOfTheList) {
    const auto n = AddRows({"A", "B", "C"});
    TMSTreeNode* child = Items().AddChild(n[1], "B1");
    n[1]->Expand(false);
    Click(n[0]);
    Click(child, Qt::ControlModifier);
    Click(n[2], Qt::ControlModifier);
    n[1]->Delete();
    EXPECT_EQ(List(), "A,C");
    // While MultiSelect is off the list is not counted, and still forgets deleted nodes.
    View->SetMultiSelect(false);
    EXPECT_EQ(View->SelectionCount(), 0);
    n[2]->Delete();
    EXPECT_EQ(View->Selections(1), nullptr);
}

TEST_F(TreeViewSelection, SelectingNilEmptiesTheList) {
    const auto n = AddRows({"A", "B", "C"});
    LogEvents();
    Click(n[0]);
    Click(n[2], Qt::ShiftModifier);
    Log.clear();
    View->SetSelected(nullptr);
    EXPECT_EQ(View->Selected(), nullptr);
    EXPECT_EQ(List(), "");
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(Log, (std::vector<std::string>{"changing nil", "change nil []"}));
}

TEST_F(TreeViewSelection, RefusedCaretMoveRunsNoRule) {
    const auto n = AddRows({"A", "B"});
    LogEvents();
    Click(n[0]);
    AllowChange = false;
    Log.clear();
    Click(n[1], Qt::ControlModifier);
    EXPECT_EQ(View->Selected(), n[0]);
    EXPECT_EQ(List(), "A");
    EXPECT_EQ(Log, (std::vector<std::string>{"changing B", "down left", "up left", "click"}));
}

TEST_F(TreeViewSelection, WithoutMultiSelectThereIsNoList) {
    const auto n = AddRows({"A", "B"});
    View->SetMultiSelect(false);
    Click(n[0]);
    Click(n[1], Qt::ControlModifier);
    EXPECT_EQ(View->SelectionCount(), 0);
    EXPECT_EQ(View->Selections(0), nullptr);
    EXPECT_EQ(Highlighted(), "B");
}

TEST_F(TreeViewSelection, DraggingASelectedNodeKeepsTheWholeSelection) {
    const auto n = AddRows({"A", "B", "C", "D"});
    std::string listAtStart;
    TMSTreeNode* caretAtStart = nullptr;
    View->OnStartDrag = [&](void*) {
        // Ends the drag once it runs; the list is as the drag found it.
        QTimer::singleShot(0, [this] { QTest::keyClick(View.get(), Qt::Key_Escape); });
    };
    View->OnDragOver = [](void*, QObject*, int, int, TDragState, bool&) {};
    View->OnEndDrag = [&](void*, QObject*, int, int) {
        listAtStart = List();
        caretAtStart = View->Selected();
    };

    Click(n[0]);
    Click(n[1], Qt::ControlModifier);
    Click(n[2], Qt::ControlModifier);
    ASSERT_EQ(List(), "A,B,C");
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(n[1]));
    QTest::mouseMove(Port(), At(n[1]) + QPoint(0, 3 * QApplication::startDragDistance()));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(n[1]));
    EXPECT_EQ(listAtStart, "A,B,C");
    EXPECT_EQ(caretAtStart, n[1]);

    // Dragging a node outside the selection makes it the only selected one.
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(n[3]));
    QTest::mouseMove(Port(), At(n[3]) - QPoint(0, 3 * QApplication::startDragDistance()));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(n[3]));
    EXPECT_EQ(listAtStart, "D");
}

} // namespace
