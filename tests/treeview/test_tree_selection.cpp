// The multi-selection rules on their own, over a collection with no control: how the list and
// the row highlights follow each caret move for a plain, Ctrl, Shift or drag intent, checked
// case by case and against a small reference model of the list.
#include "treeview/MSTreeSelection.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// What the press or key before a caret move said, as the control sets the rules' flags.
enum class TIntent { Click, CtrlClick, ShiftClick, ShiftKey, Drag };

// A small tree, the rules, and the caret as the control moves it.
//   A
//   B          expanded
//     B1
//     B2       collapsed, so B21 is no row
//       B21
//   C
//   D          collapsed, so D1 is no row
//     D1
//   E
class TreeSelection : public ::testing::Test {
protected:
    void SetUp() override {
        Selection.SetMultiSelect(true);
        Build();
    }

    // Starts again from the tree above with an empty list and no caret.
    void Rebuild() {
        Selection.ClearSelection();
        Caret = nullptr;
        Node.clear();
        Items.Clear();
        Build();
    }

    void Build() {
        for (const char* text : {"A", "B", "C", "D", "E"})
            Node[text] = Items.Add(nullptr, text);
        Node["B1"] = Items.AddChild(Node["B"], "B1");
        Node["B2"] = Items.AddChild(Node["B"], "B2");
        Node["B21"] = Items.AddChild(Node["B2"], "B21");
        Node["D1"] = Items.AddChild(Node["D"], "D1");
        Node["B"]->Expand(false);
    }

    // The caret moves to Target (nil: no caret) after a press or key with Intent. As the
    // native tree does, the caret's highlight and focus mark move with it before the rules
    // run; a move onto the caret itself is no move.
    void Move(TIntent Intent, TMSTreeNode* Target) {
        Selection.ClickToggle = Intent == TIntent::CtrlClick;
        Selection.ClickRange = Intent == TIntent::ShiftClick;
        Selection.KeyRange = Intent == TIntent::ShiftKey;
        Selection.AutomaticDrag = true;
        Selection.DragStarted = Intent == TIntent::Drag;
        if (Target == Caret)
            return;
        TMSTreeNode* old = Caret;
        TMSTreeSelection::SetSelectedState(old, false);
        TMSTreeSelection::SetFocusedState(old, false);
        Caret = Target;
        TMSTreeSelection::SetSelectedState(Target, true);
        TMSTreeSelection::SetFocusedState(Target, true);
        Selection.CaretMoved(Target, old);
    }

    // The list in its order, as "A,D,C".
    std::string List() const {
        std::string out;
        for (int i = 0; i < Selection.SelectionCount(); ++i)
            out += (i ? "," : "") + Selection.Selections(i)->Text();
        return out;
    }

    // The rows with a highlight (or, Focus, a focus mark), in document order; hidden nodes too.
    std::string Marked(bool Focus = false) const {
        std::string out;
        for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext())
            if (Focus ? node->Focused() : node->Selected())
                out += (out.empty() ? "" : ",") + node->Text();
        return out;
    }

    TMSTreeNodes Items;
    std::map<std::string, TMSTreeNode*> Node;
    TMSTreeSelection Selection;
    TMSTreeNode* Caret = nullptr;
};

struct TStep {
    TIntent Intent;
    const char* Target; // "" for no caret
};

TEST_F(TreeSelection, EachIntentShapesTheListAndTheHighlights) {
    using enum TIntent;
    const struct {
        const char* Name;
        std::vector<TStep> Steps;
        const char* List;
        const char* Highlighted; // nil: not checked beyond the listed rows
    } cases[] = {
        {"a plain click starts over", {{Click, "A"}, {CtrlClick, "C"}, {Click, "E"}}, "E", "E"},
        {"Ctrl adds in the order of clicking",
         {{Click, "E"}, {CtrlClick, "A"}, {CtrlClick, "C"}},
         "E,A,C",
         "A,C,E"},
        {"Ctrl on a listed node takes it out, caret or not",
         {{Click, "A"}, {CtrlClick, "C"}, {CtrlClick, "E"}, {CtrlClick, "A"}},
         "C,E",
         "C,E"},
        {"Ctrl as the first move lists the node", {{CtrlClick, "C"}}, "C", "C"},
        {"Shift downwards lists from the new caret back up to the old",
         {{Click, "A"}, {ShiftClick, "C"}},
         "A,C,B2,B1,B",
         "A,B,B1,B2,C"},
        {"Shift upwards lists from the new caret down to the old",
         {{Click, "C"}, {ShiftClick, "A"}},
         "C,A,B,B1,B2",
         "A,B,B1,B2,C"},
        {"a range crosses levels and skips what collapsed folders hide",
         {{Click, "B1"}, {ShiftKey, "E"}},
         "B1,E,D,C,B2",
         "B1,B2,C,D,E"},
        {"a range to the next row adds only that row",
         {{Click, "B2"}, {ShiftKey, "C"}},
         "B2,C",
         "B2,C"},
        {"a range never takes anything out",
         {{Click, "A"}, {ShiftClick, "D"}, {ShiftClick, "B1"}},
         "A,D,C,B2,B1,B",
         "A,B,B1,B2,C,D"},
        {"a range runs from the last caret, not from the first click",
         {{Click, "A"}, {CtrlClick, "E"}, {ShiftClick, "C"}},
         "A,E,C,D",
         "A,C,D,E"},
        {"a range keeps the rows listed outside it",
         {{Click, "E"}, {CtrlClick, "A"}, {ShiftKey, "B1"}},
         "E,A,B1,B",
         "A,B,B1,E"},
        {"a range with no caret before lists the new caret only", {{ShiftKey, "C"}}, "C", "C"},
        {"a range from a caret that Ctrl took out lists the rows up to it",
         {{Click, "A"}, {CtrlClick, "B"}, {CtrlClick, "A"}, {ShiftClick, "C"}},
         "B,C,B2,B1",
         nullptr},
        {"a drag from a listed node keeps the whole list",
         {{Click, "A"}, {CtrlClick, "C"}, {CtrlClick, "E"}, {Drag, "C"}},
         "A,C,E",
         "A,C,E"},
        {"a drag from an unlisted node starts over",
         {{Click, "A"}, {CtrlClick, "C"}, {Drag, "E"}},
         "E",
         "E"},
        {"no caret empties the list", {{Click, "A"}, {ShiftClick, "C"}, {CtrlClick, ""}}, "", ""},
        {"a move onto the caret changes nothing",
         {{Click, "A"}, {CtrlClick, "C"}, {Click, "C"}},
         "A,C",
         "A,C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Rebuild();
        for (const TStep& step : c.Steps)
            Move(step.Intent, *step.Target ? Node.at(step.Target) : nullptr);
        EXPECT_EQ(List(), c.List);
        if (c.Highlighted) {
            EXPECT_EQ(Marked(), c.Highlighted);
        }
        for (int i = 0; i < Selection.SelectionCount(); ++i)
            EXPECT_TRUE(Selection.Selections(i)->Selected()) << Selection.Selections(i)->Text();
        EXPECT_EQ(Marked(true), Caret ? Caret->Text() : "");
    }
}

// The list as the rules should keep it, over row numbers instead of nodes.
struct TReferenceList {
    std::vector<int> Entries;
    int Caret = -1;

    bool Has(int Row) const {
        return std::find(Entries.begin(), Entries.end(), Row) != Entries.end();
    }
    void Add(int Row) {
        if (!Has(Row))
            Entries.push_back(Row);
    }

    void Move(TIntent Intent, int Row) {
        if (Row == Caret)
            return;
        const int old = Caret;
        Caret = Row;
        if (Row < 0) {
            Entries.clear();
        } else if ((Intent == TIntent::ShiftClick || Intent == TIntent::ShiftKey) && old >= 0) {
            for (int r = Row; r != old; r += Row < old ? 1 : -1)
                Add(r);
        } else if (Intent == TIntent::CtrlClick) {
            if (Has(Row))
                Entries.erase(std::find(Entries.begin(), Entries.end(), Row));
            else
                Entries.push_back(Row);
        } else if (!(Intent == TIntent::Drag && Has(Row))) {
            Entries = {Row};
        }
    }
};

TEST_F(TreeSelection, LongRunsOfMixedIntentsMatchTheReferenceList) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        Rebuild();
        std::vector<TMSTreeNode*> rows;
        for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNextVisible())
            rows.push_back(node);
        ASSERT_EQ(rows.size(), 7u);
        const auto rowOf = [&](const TMSTreeNode* Node) {
            return static_cast<int>(std::find(rows.begin(), rows.end(), Node) - rows.begin());
        };
        std::mt19937 random(seed);
        TReferenceList model;
        std::string trail = "seed " + std::to_string(seed) + ":";
        for (int step = 0; step < 400; ++step) {
            const auto intent = static_cast<TIntent>(random() % 5);
            // Now and then no caret at all, which empties the list.
            const int row = random() % 20 == 0 ? -1 : static_cast<int>(random() % rows.size());
            trail += " " + std::to_string(static_cast<int>(intent)) + "@" + std::to_string(row);
            Move(intent, row < 0 ? nullptr : rows[static_cast<std::size_t>(row)]);
            model.Move(intent, row);

            std::vector<int> listed;
            for (int i = 0; i < Selection.SelectionCount(); ++i)
                listed.push_back(rowOf(Selection.Selections(i)));
            ASSERT_EQ(listed, model.Entries) << trail;
            for (TMSTreeNode* node : rows) {
                ASSERT_EQ(Selection.InSelection(node), model.Has(rowOf(node))) << trail;
                if (Selection.InSelection(node)) {
                    ASSERT_TRUE(node->Selected()) << node->Text() << " after" << trail;
                }
                ASSERT_EQ(node->Focused(), node == Caret) << node->Text() << " after" << trail;
            }
            // The caret shows a highlight exactly when it is listed.
            if (Caret) {
                ASSERT_EQ(Caret->Selected(), Selection.InSelection(Caret)) << trail;
            }
        }
    }
}

TEST_F(TreeSelection, ForgottenNodesLeaveTheListInAnyState) {
    Move(TIntent::Click, Node["A"]);
    Move(TIntent::CtrlClick, Node["B1"]);
    Move(TIntent::CtrlClick, Node["C"]);
    Move(TIntent::CtrlClick, Node["E"]);

    Selection.Forget(Node["B1"]);
    EXPECT_EQ(List(), "A,C,E");
    Selection.Forget(Node["D"]); // not listed
    EXPECT_EQ(List(), "A,C,E");
    Selection.Forget(nullptr);
    EXPECT_EQ(List(), "A,C,E");

    // Switched off, the list is not counted and nothing changes it but forgetting.
    Selection.SetMultiSelect(false);
    EXPECT_EQ(Selection.SelectionCount(), 0);
    EXPECT_FALSE(Selection.InSelection(Node["A"]));
    Selection.Forget(Node["C"]);
    Selection.AddToSelection(Node["D"]);
    Selection.RemoveFromSelection(Node["A"]);
    Selection.ClearSelection();
    Move(TIntent::Click, Node["B"]);
    EXPECT_EQ(Selection.Selections(0), Node["A"]);
    EXPECT_EQ(Selection.Selections(1), Node["E"]);
    EXPECT_EQ(Selection.Selections(2), nullptr);
    EXPECT_TRUE(Node["A"]->Selected());

    // Switched back on, the kept entries count again.
    Selection.SetMultiSelect(true);
    EXPECT_EQ(List(), "A,E");
    EXPECT_EQ(Selection.Selections(-1), nullptr);
}

TEST_F(TreeSelection, ARangeWithNoCaretBeforeStartsOverWhateverWasKept) {
    Move(TIntent::Click, Node["A"]);
    Move(TIntent::CtrlClick, Node["C"]);
    // While switched off the rules keep the entries, so the caret can go with entries left.
    Selection.SetMultiSelect(false);
    Move(TIntent::Click, nullptr);
    Selection.SetMultiSelect(true);
    ASSERT_EQ(List(), "A,C");

    Move(TIntent::ShiftKey, Node["E"]);
    EXPECT_EQ(List(), "E");
    EXPECT_EQ(Marked(), "E");
}

TEST_F(TreeSelection, AnEmptyTreeHasAnEmptyList) {
    Items.Clear();
    Move(TIntent::ShiftKey, nullptr);
    Selection.CaretMoved(nullptr, nullptr);
    Selection.AddToSelection(nullptr);
    Selection.RemoveFromSelection(nullptr);
    EXPECT_EQ(Selection.SelectionCount(), 0);
    EXPECT_EQ(Selection.Selections(0), nullptr);
    EXPECT_FALSE(Selection.InSelection(nullptr));
}

TEST(TreeSelectionRules, DeletionAndDragKeepTheListAsItIs) {
    // The rules on their own, over a collection with no control.
    TMSTreeNodes items;
    TMSTreeNode* a = items.Add(nullptr, "A");
    TMSTreeNode* b = items.Add(nullptr, "B");
    TMSTreeSelection selection;
    selection.SetMultiSelect(true);
    selection.CaretMoved(a, nullptr);
    selection.ClickToggle = true;
    selection.CaretMoved(b, a);
    ASSERT_EQ(selection.SelectionCount(), 2);
    selection.ClickToggle = false;

    selection.NodeDeleting = true;
    TMSTreeShape::SetSelectedBit(a, false);
    selection.CaretMoved(a, b);
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(a->Focused());
    EXPECT_TRUE(b->Selected());
    EXPECT_EQ(selection.SelectionCount(), 2);
    selection.NodeDeleting = false;

    selection.AutomaticDrag = true;
    selection.DragStarted = true;
    TMSTreeShape::SetSelectedBit(a, false);
    selection.CaretMoved(b, a);
    EXPECT_TRUE(a->Selected());
    EXPECT_EQ(selection.SelectionCount(), 2);
}

} // namespace
