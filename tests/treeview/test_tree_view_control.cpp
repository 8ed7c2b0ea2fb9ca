// The control's notifications in their order (expansion, label editing, deletion, pointer),
// dragging within the control, its popup menu and tooltips, and changes of its look.
#include "TreeViewFixture.h"
#include "tests/support/ShownText.h"

#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolTip>

namespace {

using mosswick::test::PumpUntil;
using TreeViewControl = TreeViewFixture;
using TLog = std::vector<std::string>;

// Serves events until the pause between a click on the caret's text and its editor has run out
// for every click made so far, with no fixed wait: a second control given the same click now
// starts the same pause later, so once its editor is open every earlier pause has ended.
void PumpPastTheEditPause() {
    TScriptedTreeView twin;
    // Showing the twin must not take activation from the window under test, or a missing editor
    // there could be due to the lost focus.
    twin.setAttribute(Qt::WA_ShowWithoutActivating);
    twin.resize(200, 100);
    TMSTreeNode* node = twin.Items().Add(nullptr, "twin");
    // Only a click on the caret's text starts the pause, so the node is made the caret before the
    // click.
    twin.SetSelected(node);
    twin.show();
    const TRect r = node->DisplayRect(true);
    const QPoint label((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QTest::mouseClick(twin.viewport(), Qt::LeftButton, {}, label);
    // A failed ASSERT leaves only this helper; the calling test runs on but is marked as failed.
    ASSERT_TRUE(PumpUntil([&] { return twin.IsEditing(); }));
}

TEST_F(TreeViewControl, ExpandButtonAsksThenOpensThenTells) {
    const auto n = AddRows({"P", "Q"});
    Items().AddChild(n[0], "P1");
    LogEvents();

    QTest::mouseClick(Port(), Qt::LeftButton, {}, ButtonOf(n[0]));
    // The word after the name is the node's state when OnExpanded runs: a click on the button
    // tells once P is open, while Expand() further down tells while it is still shut. The
    // expansion is complete before the press itself is reported.
    EXPECT_EQ(Log, (TLog{"expanding P", "expanded P open", "down left", "up left", "click"}));
    EXPECT_TRUE(n[0]->Expanded());
    EXPECT_EQ(View->Selected(), nullptr) << "the button moves no caret";

    Log.clear();
    QTest::mouseClick(Port(), Qt::LeftButton, {}, ButtonOf(n[0]));
    EXPECT_EQ(Log, (TLog{"collapsing P", "collapsed P", "down left", "up left", "click"}));

    // Refused: nothing opens and nothing is told.
    AllowExpand = false;
    Log.clear();
    QTest::mouseClick(Port(), Qt::LeftButton, {}, ButtonOf(n[0]));
    EXPECT_EQ(Log, (TLog{"expanding P", "down left", "up left", "click"}));
    EXPECT_FALSE(n[0]->Expanded());

    // The program's own expansion asks and tells once each, telling before it opens.
    AllowExpand = true;
    Log.clear();
    n[0]->Expand(false);
    EXPECT_EQ(Log, (TLog{"expanding P", "expanded P shut"}));
    EXPECT_TRUE(n[0]->Expanded());

    // A node without the child indicator neither asks nor tells.
    Log.clear();
    n[1]->Expand(false);
    EXPECT_TRUE(Log.empty());
}

TEST_F(TreeViewControl, KeysOpenCloseAndWalkLikeANativeTree) {
    const auto n = AddRows({"P", "Q"});
    TMSTreeNode* p1 = Items().AddChild(n[0], "P1");
    Items().AddChild(p1, "P11");
    LogEvents();
    Click(n[0]);
    // The click only places the caret on P; its own events are dropped so that the log starts with
    // the keys.
    Log.clear();

    Key(Qt::Key_Right);
    EXPECT_EQ(Log, (TLog{"expanding P", "expanded P open"}));
    // On an open node Right moves to the first child instead of expanding.
    Key(Qt::Key_Right);
    EXPECT_EQ(View->Selected(), p1);
    // P1 has a child but is shut, so Left has nothing to collapse and goes up to the parent.
    Key(Qt::Key_Left);
    EXPECT_EQ(View->Selected(), n[0]);
    // The asterisk opens the whole branch under the caret, so P1 opens although the caret is on P.
    Key(Qt::Key_Asterisk);
    EXPECT_TRUE(p1->Expanded());
    Key(Qt::Key_End);
    EXPECT_EQ(View->Selected(), n[1]);
    // Minus acts on the caret, which End left on Q. Home brings it back to P, and the log is
    // cleared afterwards to leave out that move.
    Key(Qt::Key_Home);
    Log.clear();
    Key(Qt::Key_Minus);
    EXPECT_EQ(Log, (TLog{"collapsing P", "collapsed P"}));

    // Collapsing the caret's ancestor brings the caret up to it, with the change events.
    n[0]->Expand(false);
    View->SetSelected(p1);
    Log.clear();
    QTest::mouseClick(Port(), Qt::LeftButton, {}, ButtonOf(n[0]));
    // The caret moves between the question and the report, so an OnCollapsed handler already finds
    // P selected. The brackets hold the selection list as OnChange sees it.
    EXPECT_EQ(Log, (TLog{"collapsing P", "changing P", "change P [P]", "collapsed P", "down left",
                         "up left", "click"}));
}

TEST_F(TreeViewControl, DoubleClickOpensAFolderAndIsReported) {
    const auto n = AddRows({"P"});
    Items().AddChild(n[0], "P1");
    LogEvents();
    QTest::mouseDClick(Port(), Qt::LeftButton, {}, At(n[0]));
    EXPECT_TRUE(n[0]->Expanded());
    // Without this check a missing double click would give end() on the right-hand side below, and
    // any logged expansion would pass as earlier. A missing expansion gives end() on the left and
    // fails the comparison.
    ASSERT_NE(std::find(Log.begin(), Log.end(), "dblclick"), Log.end());
    EXPECT_LT(std::find(Log.begin(), Log.end(), "expanded P open"),
              std::find(Log.begin(), Log.end(), "dblclick"));
}

TEST_F(TreeViewControl, RightClickReportsThePressOnlyAtTheRelease) {
    const auto n = AddRows({"A", "B"});
    LogEvents();
    QTest::mousePress(Port(), Qt::RightButton, {}, At(n[1]));
    EXPECT_TRUE(Log.empty());
    QTest::mouseRelease(Port(), Qt::RightButton, {}, At(n[1]));
    EXPECT_EQ(Log, (TLog{"down right", "up right"}));

    // With RightClickSelect the clicked node answers Selected while the click is handled,
    // and neither the caret nor the list moves.
    View->SetRightClickSelect(true);
    Click(n[0]);
    TMSTreeNode* seen = nullptr;
    // The answer has to be caught inside the handler, because after the click Selected() is the
    // caret A again.
    View->OnMouseDown = [&](void*, TMouseButton, TShiftState, int, int) {
        seen = View->Selected();
    };
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(n[1]));
    EXPECT_EQ(seen, n[1]);
    EXPECT_EQ(View->Selected(), n[0]);
    EXPECT_EQ(List(), "A");
}

TEST_F(TreeViewControl, PopupMenuOpensForRightClickMenuKeyAndShiftF10) {
    const auto n = AddRows({"A"});
    QMenu menu;
    menu.addAction("Item");
    View->SetPopupMenu(&menu);
    // Runs the action, waits for the menu and hides it again, so that each call starts from a
    // hidden menu and cannot pass on the one before. The result is false if the menu did not show
    // in time.
    const auto opens = [&](const std::function<void()>& Action) {
        Action();
        const bool shown = PumpUntil([&] { return menu.isVisible(); });
        menu.hide();
        return shown;
    };
    EXPECT_TRUE(opens([&] { QTest::mouseClick(Port(), Qt::RightButton, {}, At(n[0])); }));
    EXPECT_TRUE(opens([&] { Key(Qt::Key_F10, Qt::ShiftModifier); }));
    EXPECT_TRUE(opens([&] {
        // What the platform sends for the Menu key.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(View.get(), &event);
    }));
    // The press's own context-menu event opens nothing before the release.
    QTest::mousePress(Port(), Qt::RightButton, {}, At(n[0]));
    QContextMenuEvent pressed(QContextMenuEvent::Mouse, At(n[0]), Port()->mapToGlobal(At(n[0])));
    QApplication::sendEvent(Port(), &pressed);
    EXPECT_FALSE(menu.isVisible());
    // This release ends the press made above, so one right click opens the menu once, at its end.
    EXPECT_TRUE(opens([&] { QTest::mouseRelease(Port(), Qt::RightButton, {}, At(n[0])); }));
}

TEST_F(TreeViewControl, LabelEditCancelledOrReplaced) {
    const auto n = AddRows({"old", "other"});
    TLog log;
    // The handler refuses only "other". For that node EditText() returns false and no editor
    // opens.
    View->OnEditing = [&](void*, TMSTreeNode* node, bool& allow) {
        log.push_back("editing " + node->Text());
        allow = node->Text() != "other";
    };
    View->OnEdited = [&](void*, TMSTreeNode* node, std::string& s) {
        // The node still has its old text here, and s is what was typed. Whatever the handler
        // leaves in s becomes the node's text, as "replace me" turning into "replaced" shows.
        log.push_back("edited " + node->Text() + " -> " + s);
        if (s == "replace me")
            s = "replaced";
    };

    EXPECT_FALSE(n[1]->EditText());
    EXPECT_FALSE(View->IsEditing());

    ASSERT_TRUE(n[0]->EditText());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    QTest::keyClicks(editor, "typed");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(View->IsEditing());
    EXPECT_EQ(n[0]->Text(), "old");

    ASSERT_TRUE(n[0]->EditText());
    // The editor is looked up again for each edit, as the pointer from the cancelled one may no
    // longer be valid.
    editor = QApplication::focusWidget();
    QTest::keyClicks(editor, "replace me");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(n[0]->Text(), "replaced");
    // Two edits of "old" were asked about but only one was told, because Escape ends an edit
    // without OnEdited. The typed text arrives without "old" in front of it, so typing replaces
    // the label as a whole.
    EXPECT_EQ(log,
              (TLog{"editing other", "editing old", "editing old", "edited old -> replace me"}));
    EXPECT_EQ(QApplication::focusWidget(), View.get());

    // Leaving the editor keeps what was typed.
    ASSERT_TRUE(n[0]->EditText());
    QTest::keyClicks(QApplication::focusWidget(), "kept");
    Click(n[1]);
    EXPECT_EQ(n[0]->Text(), "kept");
}

TEST_F(TreeViewControl, ClickOnTheCaretsTextEditsAfterAPauseButADoubleClickDoesNot) {
    const auto n = AddRows({"A", "B"});
    Click(n[0]);
    // The first click makes A the caret; this second one lands on the caret's text and starts the
    // pause. The editor must not be there yet, only after events have been served.
    Click(n[0]);
    EXPECT_FALSE(View->IsEditing());
    EXPECT_TRUE(PumpUntil([&] { return View->IsEditing(); }));
    // Closes the editor, so that the double click starts with no edit open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // A double click as the platform delivers it: the first click's release starts the pause,
    // the double click ends it.
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At(n[0]));
    QTest::mouseDClick(Port(), Qt::LeftButton, {}, At(n[0]));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(n[0]));
    PumpPastTheEditPause();
    EXPECT_FALSE(View->IsEditing());

    View->SetReadOnly(true);
    // A is already the caret, so without ReadOnly this click would start an edit.
    Click(n[0]);
    PumpPastTheEditPause();
    EXPECT_FALSE(View->IsEditing());
}

TEST_F(TreeViewControl, ClearReportsEveryNodeOnceAndEmptiesTheList) {
    const auto n = AddRows({"A", "B"});
    // A11 goes under A1, which makes three levels, so Clear() has to report nested nodes as well
    // as roots.
    Items().AddChild(Items().AddChild(n[0], "A1"), "A11");
    n[0]->Expand(true);
    Click(n[0]);
    // The range takes in the rows between A and B, so the list holds several nodes when Clear()
    // runs.
    Click(n[1], Qt::ShiftModifier);
    std::vector<std::string> deleted;
    void* sender = nullptr;
    View->OnDeletion = [&](void* s, TMSTreeNode* node) {
        deleted.push_back(node->Text());
        sender = s;
    };
    Items().Clear();
    // The order of deletion is left open. Sorting keeps duplicates, so a node reported twice would
    // still fail the comparison.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (TLog{"A", "A1", "A11", "B"}));
    // The sender is the node collection, not the control.
    EXPECT_EQ(sender, &Items());
    EXPECT_EQ(View->SelectionCount(), 0);
    EXPECT_EQ(View->Selected(), nullptr);
    EXPECT_EQ(View->TopItem(), nullptr);
}

TEST_F(TreeViewControl, LookChangesKeepTheSameNodesTopRowCaretAndIndent) {
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i)
        texts.push_back("row " + std::to_string(i));
    const auto n = AddRows(texts);
    // Scrolling comes first, so that rows 22 and 24 are in view for the clicks.
    View->SetTopItem(n[20]);
    Click(n[22]);
    Click(n[24], Qt::ShiftModifier);
    View->SetIndent(23);
    const std::string list = List();
    // Selecting and indenting must not have scrolled the view already, or the check after the look
    // changes would prove nothing about them.
    ASSERT_EQ(View->TopItem(), n[20]);

    View->SetBorderStyle(bsNone);
    View->SetColor(QColor(Qt::yellow));
    View->SetCtl3D(false);
    View->SetBorderStyle(bsSingle);
    // Lets posted events run, so that anything the changes put off has happened before the checks.
    QApplication::processEvents();

    // Compares pointers, not texts: nodes rebuilt with the same text would fail, as would any
    // pointer the program holds.
    EXPECT_EQ(Items().Item(22), n[22]);
    EXPECT_EQ(View->TopItem(), n[20]);
    EXPECT_EQ(View->Selected(), n[24]);
    EXPECT_EQ(View->Indent(), 23);
    EXPECT_EQ(List(), list);
}

TEST_F(TreeViewControl, TopItemAndHitTestFollowTheScrolledRows) {
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i)
        texts.push_back("row " + std::to_string(i));
    const auto n = AddRows(texts);
    EXPECT_EQ(View->TopItem(), n[0]);
    View->SetTopItem(n[40]);
    EXPECT_EQ(View->TopItem(), n[40]);
    EXPECT_EQ(View->GetNodeAt(5, 1), n[40]);
    // With rows 18 pixels high, y = 1 falls in the top row and y = 19 in the one below it.
    EXPECT_EQ(View->GetNodeAt(5, View->RowHeight() + 1), n[41]);
    EXPECT_EQ(View->GetNodeAt(5, -1), nullptr);
    // The last page stays full.
    View->SetTopItem(n[99]);
    // Row 99 cannot be on top. With 10 visible rows the top stops at row 90, and rows 90 to 99
    // fill the page.
    EXPECT_EQ(View->TopItem(), n[100 - View->VisibleRowCount()]);
    // Deleting the top row keeps the view where it was.
    View->SetTopItem(n[40]);
    n[40]->Delete();
    EXPECT_EQ(View->TopItem(), n[41]);
    // Below the last row there is no node.
    Items().Clear();
    AddRows({"only"});
    EXPECT_EQ(View->GetNodeAt(5, 3 * View->RowHeight()), nullptr);
}

TEST_F(TreeViewControl, DragWithinTheControlHighlightsTheTargetAndDrops) {
    const auto n = AddRows({"A", "B", "C", "D"});
    TLog log;
    View->OnStartDrag = [&](void*) { log.push_back("start"); };
    View->OnDragOver = [&](void*, QObject* source, int x, int y, TDragState state, bool& accept) {
        EXPECT_EQ(source, View.get());
        // Indexed by TDragState, so the words must stay in the order of its values: 0 enter, 1
        // leave, 2 move.
        const std::string states[] = {"enter", "leave", "move"};
        log.push_back(states[state] + " " + Name(View->GetNodeAt(x, y)));
        // B refuses the drop.
        accept = View->GetNodeAt(x, y) != n[1];
    };
    View->OnDragDrop = [&](void*, QObject*, int x, int y) {
        // The pointer's node and DropTarget() are logged separately because they differ in this
        // drop: there is no node under the pointer, yet A is still the target.
        log.push_back("drop " + Name(View->GetNodeAt(x, y)) + " target " +
                      Name(View->DropTarget()) + " selected " + Name(View->Selected()));
    };
    View->OnEndDrag = [&](void*, QObject* target, int, int) {
        log.push_back(std::string("end ") + (target == View.get() ? "here" : "nowhere"));
    };
    // The pointer's way: over B, over A, out of the control and back over empty space, drop.
    View->DragScript = [&](QDrag* drag) {
        EXPECT_EQ(drag->hotSpot(), QPoint(2, 2));
        EXPECT_FALSE(drag->pixmap().isNull());
        const QMimeData* mime = drag->mimeData();
        const auto moveTo = [&](const QPoint& pos) {
            QDragMoveEvent event(pos, Qt::MoveAction, mime, Qt::LeftButton, {});
            QApplication::sendEvent(Port(), &event);
            return event.isAccepted();
        };
        QDragEnterEvent enter(At(n[3]), Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(Port(), &enter);
        // B is refused, so the move is not accepted and B gets no highlight.
        EXPECT_FALSE(moveTo(At(n[1])));
        EXPECT_FALSE(n[1]->DropTarget());
        EXPECT_TRUE(moveTo(At(n[0])));
        EXPECT_TRUE(n[0]->DropTarget());
        QDragLeaveEvent leave;
        QApplication::sendEvent(Port(), &leave);
        EXPECT_FALSE(n[0]->DropTarget());
        EXPECT_EQ(View->DropTarget(), n[0]) << "remembered when the drag left";
        QDragEnterEvent back(At(n[0]), Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(Port(), &back);
        EXPECT_TRUE(moveTo(At(n[0])));
        EXPECT_TRUE(n[0]->DropTarget()) << "highlighted again on coming back";
        // Ten rows down lies below the four nodes, so GetNodeAt() gives nil there. Nil is not B,
        // so the handler accepts it.
        const QPoint empty(5, 10 * View->RowHeight());
        EXPECT_TRUE(moveTo(empty));
        QDropEvent drop(empty, Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(Port(), &drop);
        return drop.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
    };

    const QPoint start = At(n[3]);
    QTest::mousePress(Port(), Qt::LeftButton, {}, start);
    // The move has to go beyond the start distance to count as a drag: with a distance of 10 it
    // goes 12 pixels up.
    QTest::mouseMove(Port(), start - QPoint(0, QApplication::startDragDistance() + 2));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, start);

    // A leave event has no position of its own, so "leave A" shows that the last point is passed
    // on. D is selected because the drag began on it.
    EXPECT_EQ(log, (TLog{"start", "enter D", "move B", "move A", "leave A", "enter A", "move A",
                         "move nil", "drop nil target A selected D", "end here"}));
    EXPECT_EQ(View->DropTarget(), nullptr);
    EXPECT_FALSE(n[0]->DropTarget());
}

TEST_F(TreeViewControl, TooltipShowsAtMost79CharactersOfARowThatDoesNotFit) {
    View->resize(120, 200);
    const std::string text(100, 'x');
    // The label has 104 characters, so a tooltip cut too late would show more than 79 of them, and
    // an uncut one would end in "tail".
    TMSTreeNode* node = Items().Add(nullptr, text + "tail");
    Items().Add(nullptr, "short");
    // The label runs past the right edge of the narrow control, so x is fixed near the left and
    // only the height comes from the node.
    const QPoint inside(10, At(node).y());
    QHelpEvent help(QEvent::ToolTip, inside, Port()->mapToGlobal(inside));
    QApplication::sendEvent(Port(), &help);
    EXPECT_EQ(mosswick::test::AsDrawn(QToolTip::text()), std::string(79, 'x'));
    QToolTip::hideText();
    // The tooltip may take a moment to go. It must be gone before the last check, which could
    // otherwise see this one and not a new one.
    ASSERT_TRUE(PumpUntil([] { return !QToolTip::isVisible(); }));

    // Switched off, as the program does.
    View->SetToolTips(false);
    QApplication::sendEvent(Port(), &help);
    EXPECT_FALSE(QToolTip::isVisible());
}

} // namespace
