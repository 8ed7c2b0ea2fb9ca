// Sorting, moving, copying and the node stream of the tree nodes, driven through a small
// stand-in for the control that records what the nodes tell it.
#include "treeview/MSTreeNode.h"
#include "treeview/MSTreeNodeStream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TCompare = std::function<int(TMSTreeNode*, TMSTreeNode*, std::intptr_t)>;

// The control's side of sorting and moving, as far as the nodes can see it: SortType, an
// OnCompare handler, the whole-tree sort, the expansion events and the change-event switch.
class TControlHost : public TMSTreeViewHost {
public:
    // The nodes hold this host and call back into it, so the tree and its host share one lifetime.
    TMSTreeNodes Items{this};
    std::vector<std::string> Log;
    // Writing this field directly changes the type without sorting; SetSortType also sorts.
    TSortType Sort = stNone;
    TCompare OnCompare;
    // Runs inside CanExpand and may change the node's children, as a folder filled on demand does.
    std::function<void(TMSTreeNode*)> OnExpanding;
    // Makes CanCollapse throw instead of answering, to break off a move halfway.
    bool RefuseCollapseWithError = false;

    // As the control's SortType property does it.
    void SetSortType(TSortType Value) {
        // Setting the value it already has sorts nothing.
        if (Value == Sort)
            return;
        Sort = Value;
        // The call carries no value, so Sort has to hold the new one by now for SortType() to
        // report it.
        SortTypeChanged();
    }

    TSortType SortType() const override { return Sort; }
    bool HasCompareHandler() const override { return static_cast<bool>(OnCompare); }
    int CompareNodes(TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t Data) override {
        // Without a handler the comparison of the base class decides.
        return OnCompare ? OnCompare(Node1, Node2, Data)
                         : TMSTreeViewHost::CompareNodes(Node1, Node2, Data);
    }
    // A null procedure selects the default comparison.
    bool AlphaSortAll() override { return Items.SortAll(nullptr, 0); }
    void SuspendChangeEvents(bool Suspend) override {
        // The switch is only recorded, nothing is muted; the tests check that each "suspend" is
        // followed by its "resume".
        Log.push_back(Suspend ? "suspend" : "resume");
    }
    bool CanExpand(TMSTreeNode* Node) override {
        Log.push_back("expanding " + Node->Text());
        // The entry is logged before the handler runs, so whatever the handler sets off appears
        // after it.
        if (OnExpanding)
            OnExpanding(Node);
        return true;
    }
    void Expand(TMSTreeNode* Node) override { Log.push_back("expanded " + Node->Text()); }
    bool CanCollapse(TMSTreeNode* Node) override {
        Log.push_back("collapsing " + Node->Text());
        if (RefuseCollapseWithError)
            throw EOutOfResources("handler failed");
        return true;
    }
    void Collapse(TMSTreeNode* Node) override { Log.push_back("collapsed " + Node->Text()); }
};

// The tree as text: "a(a1 a2) b", children in parentheses.
std::string Shape(const TMSTreeNodes& Items) {
    std::string out;
    int level = 0;
    for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext()) {
        const int next = node->Level();
        // Document order goes down one level at a time, so one parenthesis is enough. level still
        // has the old value at the blank's test below, so no blank follows the parenthesis.
        if (next > level)
            out += "(";
        // A step up can close several levels: from c to d in "a(b(c)) d" it writes "))", and as
        // level then equals next, the blank before d follows.
        for (; level > next; --level)
            out += ")";
        if (next == level && node != Items.GetFirstNode())
            out += " ";
        level = next;
        out += node->Text();
    }
    // The last node may lie deep in the tree, with its folders still open.
    for (; level > 0; --level)
        out += ")";
    return out;
}

// Builds a tree from the notation of Shape (names without blanks or parentheses).
void Build(TMSTreeNodes& Items, const std::string& Notation) {
    // parent receives the next names; last is the node that a following "(" opens.
    TMSTreeNode* parent = nullptr;
    TMSTreeNode* last = nullptr;
    std::string name;
    // Adds the collected name, if there is one. An empty name is skipped, so the blank after a ")"
    // adds no node.
    auto flush = [&] {
        if (!name.empty())
            last = Items.AddChild(parent, name);
        name.clear();
    };
    for (char c : Notation) {
        if (c == '(') {
            flush();
            parent = last;
        } else if (c == ')') {
            flush();
            // The closed folder becomes last and its own parent takes over. In "a(b) c", the ")"
            // adds b under a, then sets last to a and parent to null, so c lands at the top level.
            // Parentheses must match, since parent is used here without a test.
            last = parent;
            parent = parent->Parent();
        } else if (c == ' ') {
            flush();
        } else {
            name += c;
        }
    }
    // A name at the very end has no character after it to trigger its addition.
    flush();
}

// Returns the first match in document order, so the test trees give each node a text of its own.
// Null when there is none; many callers use the result unchecked.
TMSTreeNode* Find(const TMSTreeNodes& Items, const std::string& Text) {
    for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext())
        if (node->Text() == Text)
            return node;
    return nullptr;
}

// Keys strictly increase in document order, and the links agree with each other.
void ExpectTreeSound(const TMSTreeNodes& Items) {
    const TMSTreeNode* prev = nullptr;
    int count = 0;
    // prev moves on in the loop header, before node does, so it is always the node just before in
    // document order.
    for (TMSTreeNode* node = Items.GetFirstNode(); node; prev = node, node = node->GetNext()) {
        ++count;
        if (prev) {
            // Equal keys fail as well: two nodes with the same key would have no defined order.
            EXPECT_LT(prev->OrderKey(), node->OrderKey()) << "at " << node->Text();
        }
        int children = 0;
        for (TMSTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
            EXPECT_EQ(child->Parent(), node);
            ++children;
        }
        EXPECT_EQ(node->Count(), children) << node->Text();
        // The lookup by item has to lead back to the same node, which catches an item left stale
        // by a move.
        EXPECT_EQ(Items.GetNode(node->ItemId()), node) << node->Text();
    }
    // A node counted by the collection but cut off from the links, or the reverse, shows up here.
    EXPECT_EQ(Items.Count(), count);
}

std::string Bytes(const TMSTreeNodes& Items) {
    std::ostringstream out(std::ios_base::binary);
    Items.WriteData(out);
    return out.str();
}

// Lets EReadError through, with the nodes read so far left in Items for the caller to look at.
void ReadBytes(TMSTreeNodes& Items, const std::string& Bytes) {
    std::istringstream in(Bytes, std::ios_base::binary);
    Items.ReadData(in);
}

// Four bytes, lowest first: 290 (0x122) gives 22 01 00 00. The shift works on the unsigned value,
// so -1 gives four FF bytes.
std::string Int32(std::int32_t Value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(static_cast<std::uint32_t>(Value) >> (8 * i));
    return out;
}

// One entry with a record of the given size field, text and child count; the key is 1.0.
std::string Entry(const std::string& Text, std::int32_t Children = 0, int SizeDelta = 0,
                  int LengthDelta = 0) {
    // The length is given because the literal holds NUL bytes and would otherwise end at the first
    // one.
    std::string record("\0\0\0\0\0\0\0\x80\xFF\x3F", 10);
    // In order: image, selected image, state image, overlay image, data word, child count.
    record += Int32(0) + Int32(0) + Int32(-1) + Int32(-1) + Int32(0) + Int32(Children);
    // The length is a single byte, so a text has at most 255. LengthDelta makes it disagree with
    // the text that follows.
    record += static_cast<char>(Text.size() + LengthDelta);
    record += Text;
    // The size field does not count itself: "ab" gives 10 + 24 + 1 + 2 = 37. SizeDelta falsifies
    // it.
    return Int32(static_cast<std::int32_t>(record.size()) + SizeDelta) + record;
}

// -------------------------------------------------------------------------------------------
// Sorting

TEST(NodeSorting, OneLevelOrTheWholeTree) {
    TControlHost host;
    Build(host.Items, "c(z y(n m)) a b(q p)");

    EXPECT_TRUE(Find(host.Items, "c")->AlphaSort());
    EXPECT_EQ(Shape(host.Items), "c(y(n m) z) a b(q p)"); // not deeper, no other level

    EXPECT_TRUE(host.AlphaSortAll());
    EXPECT_EQ(Shape(host.Items), "a b(p q) c(y(m n) z)");

    // A sort procedure of one's own, with its Data passed through.
    std::vector<std::intptr_t> seen;
    // The procedure compares the nodes the other way round, so c's children come out descending.
    EXPECT_TRUE(Find(host.Items, "c")
                    ->CustomSort(
                        [&](TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t Data) {
                            seen.push_back(Data);
                            return Node2->Text().compare(Node1->Text());
                        },
                        42));
    // m and n below y keep their ascending order: CustomSort on c orders c's own children only.
    EXPECT_EQ(Shape(host.Items), "a b(p q) c(z y(m n))");
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 42);

    // The default comparison asks OnCompare once one is assigned; keys are left alone.
    const long double keyOfA = Find(host.Items, "a")->OrderKey();
    // a gets 0, b -1 and c -2, so ascending data is the reverse of the text order.
    int next = 0;
    for (const char* text : {"a", "b", "c"})
        Find(host.Items, text)->SetData(next--);
    host.OnCompare = [](TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t) {
        return Node1->Data() - Node2->Data();
    };
    // A null parent means the top level alone: c, b and a turn round while z, y and p, q stay as
    // they were.
    host.Items.SortChildren(nullptr, nullptr, 0);
    EXPECT_EQ(Shape(host.Items), "c(z y(m n)) b(p q) a");
    EXPECT_EQ(Find(host.Items, "a")->OrderKey(), keyOfA);
}

TEST(NodeSorting, SettingSortType) {
    // In the first case the host already has stNone, so SetSortType returns at once: a handler
    // alone sorts nothing. stBoth without a handler falls back to the texts.
    struct Case {
        TSortType Type;
        bool WithCompare;
        const char* Expected;
    } cases[] = {
        {stNone, true, "c(z y) a b"},  {stText, false, "a b c(y z)"}, {stBoth, false, "a b c(y z)"},
        {stData, false, "c(z y) a b"}, // data words cannot be compared without a handler
        {stData, true, "b a c(y z)"},  // ordered by data: b 1, a 2, c 3; z 5, y 4
    };
    for (const Case& c : cases) {
        TControlHost host;
        Build(host.Items, "c(z y) a b");
        Find(host.Items, "c")->SetData(3);
        Find(host.Items, "b")->SetData(1);
        Find(host.Items, "a")->SetData(2);
        Find(host.Items, "z")->SetData(5);
        Find(host.Items, "y")->SetData(4);
        if (c.WithCompare)
            host.OnCompare = [](TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t) {
                // The data words are small, so the difference cannot overflow and its sign gives
                // the order.
                return Node1->Data() - Node2->Data();
            };
        // Comes last because this call does the sorting; data words and handler have to be in
        // place by then.
        host.SetSortType(c.Type);
        EXPECT_EQ(Shape(host.Items), c.Expected) << "SortType " << c.Type;
    }
}

TEST(NodeSorting, WritingTextOrDataResorts) {
    // Which write sorts depends on the type: under stData a new text leaves the order alone even
    // with a handler, and stNone sorts on neither. Writing the text "e" over "e" still sorts,
    // though nothing changed.
    struct Case {
        TSortType Type;
        bool WithCompare;
        const char* Node;
        const char* NewText; // nullptr: the data word 5 is written instead
        const char* Expected;
    } cases[] = {
        // The written node's siblings only; the other folder stays as it was.
        {stText, false, "x", "m", "f(b d m) g(z y) e c"},
        // A top-level node: the whole tree.
        {stText, false, "e", "e", "c e f(b d x) g(y z)"},
        {stNone, false, "x", "m", "f(d m b) g(z y) e c"},
        // Data words are only compared by an OnCompare handler.
        {stData, false, "x", nullptr, "f(d x b) g(z y) e c"},
        {stData, true, "x", "m", "f(d m b) g(z y) e c"},
        {stData, true, "x", nullptr, "f(b x d) g(z y) e c"},
        {stBoth, true, "x", nullptr, "f(b x d) g(z y) e c"},
    };
    for (const Case& c : cases) {
        TControlHost host;
        Build(host.Items, "f(d x b) g(z y) e c");
        // x and the other nodes keep data 0 at first. Writing 5 to x puts it between b with 1 and
        // d with 9, hence "b x d".
        Find(host.Items, "d")->SetData(9);
        Find(host.Items, "b")->SetData(1);
        // Set directly, because SetSortType would sort the tree before the write being tested.
        host.Sort = c.Type;
        if (c.WithCompare)
            host.OnCompare = [](TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t) {
                return Node1->Data() - Node2->Data();
            };
        TMSTreeNode* node = Find(host.Items, c.Node);
        if (c.NewText)
            node->SetText(c.NewText);
        else
            node->SetData(5);
        EXPECT_EQ(Shape(host.Items), c.Expected)
            << "SortType " << c.Type << (c.NewText ? " text" : " data");
    }
}

// -------------------------------------------------------------------------------------------
// Moving

TEST(NodeMoving, EveryModeCarriesTheSubtree) {
    // Without a destination the node goes to the top level: to its end for nmAdd and nmAddChild,
    // to its start for nmAddFirst and nmInsert. With one, nmAdd and nmAddFirst mean the ends of
    // the destination's own level, so B to A1 by nmAdd lands after A2.
    struct Case {
        const char* Node;
        const char* Destination; // nullptr: none
        TNodeMoveMode Mode;
        const char* Expected;
    } cases[] = {
        {"B", "A1", nmAdd, "A(A1 A2 B(B1(B11) B2)) C"},
        {"B", "A2", nmAddFirst, "A(B(B1(B11) B2) A1 A2) C"},
        {"B", "C", nmAddChild, "A(A1 A2) C(B(B1(B11) B2))"},
        {"B", "A", nmAddChildFirst, "A(B(B1(B11) B2) A1 A2) C"},
        {"B", "A2", nmInsert, "A(A1 B(B1(B11) B2) A2) C"},
        {"B", nullptr, nmAdd, "A(A1 A2) C B(B1(B11) B2)"},
        {"B", nullptr, nmAddFirst, "B(B1(B11) B2) A(A1 A2) C"},
        {"B", nullptr, nmAddChild, "A(A1 A2) C B(B1(B11) B2)"},
        {"B", nullptr, nmInsert, "B(B1(B11) B2) A(A1 A2) C"},
        {"B", "C", nmInsert, "A(A1 A2) B(B1(B11) B2) C"}, // before its own next sibling
        {"B", "B", nmInsert, "A(A1 A2) B(B1(B11) B2) C"},
        {"B", "B", nmAdd, "A(A1 A2) C B(B1(B11) B2)"},
        {"B", "A", nmAddFirst, "B(B1(B11) B2) A(A1 A2) C"},
        {"A", "B11", nmAdd, "B(B1(B11 A(A1 A2)) B2) C"},
        {"C", "A1", nmAddChild, "A(A1(C) A2) B(B1(B11) B2)"},
        {"B11", "A1", nmInsert, "A(B11 A1 A2) B(B1 B2) C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Node) + " to " + (c.Destination ? c.Destination : "nil") +
                     " mode " + std::to_string(c.Mode));
        TControlHost host;
        Build(host.Items, "A(A1 A2) B(B1(B11) B2) C");
        TMSTreeNode* node = Find(host.Items, c.Node);
        TMSTreeNode* destination = c.Destination ? Find(host.Items, c.Destination) : nullptr;
        std::vector<std::pair<TMSTreeNode*, TItemId>> before;
        // A subtree is one unbroken run in document order, so the walk stops at the first node
        // outside it. For B it collects B, B1, B11 and B2, with the ids they have before the move.
        for (TMSTreeNode* n = node; n && (n == node || n->HasAsParent(node)); n = n->GetNext())
            before.emplace_back(n, n->ItemId());

        node->MoveTo(destination, c.Mode);

        EXPECT_EQ(Shape(host.Items), c.Expected);
        ExpectTreeSound(host.Items);
        // The same node objects, each on a new item; the old items find nothing.
        for (const auto& [moved, oldId] : before) {
            // Also true where the shape does not change, as when B is inserted before itself or
            // before C: the items are still made anew.
            EXPECT_NE(moved->ItemId(), oldId) << moved->Text();
            EXPECT_EQ(host.Items.GetNode(oldId), nullptr) << moved->Text();
        }
        // An assertion, because front() and back() on an empty log are undefined.
        ASSERT_FALSE(host.Log.empty());
        // Everything the move sets off has to lie between these two entries.
        EXPECT_EQ(host.Log.front(), "suspend");
        EXPECT_EQ(host.Log.back(), "resume");
    }
}

TEST(NodeMoving, ParentsLoseAndGainTheirChildIndicator) {
    TControlHost host;
    Build(host.Items, "F(only) G");
    TMSTreeNode* f = Find(host.Items, "F");
    TMSTreeNode* g = Find(host.Items, "G");
    // F starts open, so that finding it shut at the end is the work of the move.
    f->Expand(false);
    // Drops the entries of this expansion, so the comparison below sees the move alone.
    host.Log.clear();

    Find(host.Items, "only")->MoveTo(g, nmAddChild);

    EXPECT_EQ(Shape(host.Items), "F G(only)");
    // F loses its last child and shuts; G gains its first and opens. Both happen while change
    // events are suspended.
    EXPECT_EQ(host.Log, (std::vector<std::string>{"suspend", "collapsing F", "collapsed F",
                                                  "expanding G", "expanded G", "resume"}));
    EXPECT_FALSE(f->HasChildren());
    EXPECT_FALSE(f->Expanded());
    EXPECT_TRUE(g->HasChildren());
    EXPECT_TRUE(g->Expanded());
    ExpectTreeSound(host.Items);
}

TEST(NodeMoving, IntoAFolderListedOnFirstExpansion) {
    TControlHost host;
    Build(host.Items, "Lazy(placeholder) L(L1)");
    // Stands for a folder whose contents are listed when it is first opened: the placeholder gives
    // way to x and y. Once it is gone, further expansions do nothing. The handler thus deletes and
    // adds nodes in the middle of a move.
    host.OnExpanding = [&](TMSTreeNode* Node) {
        TMSTreeNode* first = Node->GetFirstChild();
        if (!first || first->Text() != "placeholder")
            return;
        first->Delete();
        host.Items.AddChild(Node, "x");
        host.Items.AddChild(Node, "y");
    };
    TMSTreeNode* lazy = Find(host.Items, "Lazy");

    Find(host.Items, "L")->MoveTo(lazy, nmAddChild);

    // L stands before x and y although nmAddChild adds at the end: it had its place before the
    // listing appended them.
    EXPECT_EQ(Shape(host.Items), "Lazy(L(L1) x y)");
    EXPECT_TRUE(lazy->Expanded());
    EXPECT_NE(std::find(host.Log.begin(), host.Log.end(), "expanded Lazy"), host.Log.end());
    ExpectTreeSound(host.Items);
}

TEST(NodeMoving, NowhereIntoItsOwnSubtree) {
    // Each of these would put B below itself. A sibling mode counts too: nmAdd at B1 would make B
    // a child of B.
    struct Case {
        const char* Destination;
        TNodeMoveMode Mode;
    } cases[] = {{"B1", nmAdd},           {"B11", nmAddChild}, {"B2", nmAddFirst},
                 {"B1", nmInsert},        {"B", nmAddChild},   {"B", nmAddChildFirst},
                 {"B11", nmAddChildFirst}};
    for (const Case& c : cases) {
        TControlHost host;
        Build(host.Items, "A B(B1(B11) B2) C");
        TMSTreeNode* b = Find(host.Items, "B");
        const TItemId id = b->ItemId();
        b->MoveTo(Find(host.Items, c.Destination), c.Mode);
        EXPECT_EQ(Shape(host.Items), "A B(B1(B11) B2) C") << c.Destination << " " << c.Mode;
        // The unchanged id and the empty log show that the move is turned down before it suspends
        // events or makes an item.
        EXPECT_EQ(b->ItemId(), id);
        EXPECT_TRUE(host.Log.empty());
    }
}

TEST(NodeMoving, FailuresLeaveTheChangeEventsOn) {
    TControlHost host;
    Build(host.Items, "F(only) G");
    // A second collection without a host; its node is no valid destination for nodes of the first.
    TMSTreeNodes elsewhere;
    TMSTreeNode* stranger = elsewhere.Add(nullptr, "stranger");
    // Caught by hand rather than with EXPECT_THROW, so that the message can be compared.
    try {
        Find(host.Items, "G")->MoveTo(stranger, nmAddChild);
        FAIL() << "moved into another tree";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Unable to insert an item");
    }
    EXPECT_EQ(Shape(host.Items), "F(only) G");

    // Taking away F's only child makes the move ask CanCollapse, which now throws partway through.
    // The child has to be in F again afterwards.
    host.RefuseCollapseWithError = true;
    EXPECT_THROW(Find(host.Items, "only")->MoveTo(Find(host.Items, "G"), nmAddChild),
                 EOutOfResources);
    EXPECT_EQ(Shape(host.Items), "F(only) G");
    // The last entry would be "collapsing F" if the error skipped the resume.
    EXPECT_EQ(host.Log.back(), "resume");
}

TEST(NodeMoving, KeysStayInOrderOverManyMoves) {
    TControlHost host;
    Build(host.Items, "a(b(c d) e(f g h)) i(j k(l m n(o p))) q r(s t u) v w(x y z)");
    // Moves keep the node objects, so these pointers stay good through all rounds.
    std::vector<TMSTreeNode*> nodes;
    for (TMSTreeNode* node = host.Items.GetFirstNode(); node; node = node->GetNext())
        nodes.push_back(node);
    // A fixed seed repeats the same moves on each run, so a failing round can be found again.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        TMSTreeNode* node = nodes[random() % nodes.size()];
        // About one move in eight has no destination. Picks inside the node's own subtree also
        // occur and have to leave the tree sound.
        TMSTreeNode* destination = random() % 8 ? nodes[random() % nodes.size()] : nullptr;
        // The values 0 to 4 cover the five move modes.
        const auto mode = static_cast<TNodeMoveMode>(random() % 5);
        node->MoveTo(destination, mode);
        // Rounds 0, 50 and so on up to 350 each add one node at the front, which joins the nodes
        // to be moved.
        if (round % 50 == 0) // insertions after moves still find their gaps
            nodes.push_back(host.Items.InternalAddObject(nullptr, "new", 0, ipFirst));
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectTreeSound(host.Items);
        ASSERT_EQ(host.Items.Count(), static_cast<int>(nodes.size()));
        // Stops at the first broken round, so later rounds do not bury it under failures of their
        // own.
        if (HasFailure())
            return;
    }

    // Moving node after node into one gap halves it until nothing fits between the keys.
    TControlHost narrow;
    // The two movers take turns: each one goes between the other and last, so the room shrinks
    // every time. With keys 1 and 2 at the ends and halving, they get 1.5, 1.75, 1.875 and so on.
    Build(narrow.Items, "first last");
    TMSTreeNode* last = Find(narrow.Items, "last");
    TMSTreeNode* mover[2] = {narrow.Items.AddChild(nullptr, "m0"),
                             narrow.Items.AddChild(nullptr, "m1")};
    // Halving 200 times is more than the 64 significant bits of an x87 extended can hold, so the
    // order must survive running out of room.
    for (int round = 0; round < 200; ++round) {
        mover[round % 2]->MoveTo(last, nmInsert);
        SCOPED_TRACE("narrow round " + std::to_string(round));
        ExpectTreeSound(narrow.Items);
        if (HasFailure())
            return;
    }
}

// -------------------------------------------------------------------------------------------
// Copying

TEST(NodeCopying, AssignCopiesEveryAttributeAndIsEqualComparesTextAndData) {
    TMSTreeNodes items;
    TMSTreeNode* source = items.Add(nullptr, "source");
    items.AddChild(source, "child");
    // The values differ from one another, so a copy that mixes up two attributes is noticed.
    source->SetData(77);
    // 0.25 is exact in binary, so the comparison below may ask for equality.
    source->SetOrderKey(0.25L);
    source->SetImageIndex(5);
    source->SetSelectedIndex(6);
    source->SetStateIndex(2);
    source->SetOverlayIndex(1);
    source->SetFocused(true);
    source->SetCut(true);

    TMSTreeNodes other;
    TMSTreeNode* copy = other.Add(nullptr, "copy");
    // Shows that the two differ before Assign, so the equality after it is its doing.
    EXPECT_FALSE(copy->IsEqual(*source));
    copy->Assign(*source);
    EXPECT_EQ(copy->Text(), "source");
    EXPECT_EQ(copy->Data(), 77);
    EXPECT_EQ(copy->OrderKey(), 0.25L);
    EXPECT_EQ(copy->ImageIndex(), 5);
    EXPECT_EQ(copy->SelectedIndex(), 6);
    EXPECT_EQ(copy->StateIndex(), 2);
    EXPECT_EQ(copy->OverlayIndex(), 1);
    EXPECT_TRUE(copy->Focused());
    EXPECT_TRUE(copy->Cut());
    EXPECT_TRUE(copy->HasChildren());
    EXPECT_EQ(copy->Count(), 0); // attributes only, no children
    EXPECT_TRUE(copy->IsEqual(*source));

    copy->SetData(78);
    EXPECT_FALSE(copy->IsEqual(*source));
    // Restores the data word, so that only the text can make the next comparison fail.
    copy->SetData(77);
    copy->SetText("Source"); // texts compare byte for byte
    EXPECT_FALSE(copy->IsEqual(*source));
}

TEST(NodeCopying, CollectionAssignCopiesTheWholeTree) {
    TControlHost host;
    Build(host.Items, "a(b(c) d) e");
    // Shape does not show images; the comparison of the streamed bytes does.
    Find(host.Items, "c")->SetImageIndex(3);
    TMSTreeNodes copy;
    // Nodes that the assignment has to replace, not add to.
    Build(copy, "old(stuff)");

    copy.Assign(host.Items);
    EXPECT_EQ(Shape(copy), "a(b(c) d) e");
    EXPECT_EQ(Bytes(copy), Bytes(host.Items));
    // Equal content in separate node objects: the copy does not share nodes with its source.
    EXPECT_NE(Find(copy, "c"), Find(host.Items, "c"));

    copy.Assign(copy); // onto itself: nothing lost
    EXPECT_EQ(Shape(copy), "a(b(c) d) e");
}

// -------------------------------------------------------------------------------------------
// The node stream

TEST(NodeStream, RecordLayoutByteForByte) {
    TMSTreeNodes items;
    // Longer than a length byte can express, so only the first 255 bytes are written; the node
    // itself keeps 300.
    TMSTreeNode* node = items.Add(nullptr, std::string(300, 'x'));
    node->SetImageIndex(5);
    node->SetSelectedIndex(6);
    node->SetOverlayIndex(2);
    node->SetData(0x12345678);
    items.AddChild(node, "");

    std::string expected = Int32(1);                           // one top-level node
    // The 35 fixed bytes are the key with 10, six integers with 24 and the length byte.
    expected += Int32(290);                                    // 35 + 255
    expected += std::string("\0\0\0\0\0\0\0\x80\xFF\x3F", 10); // 1.0 as x87 extended
    expected += std::string("\x05\0\0\0\x06\0\0\0\xFF\xFF\xFF\xFF\x02\0\0\0", 16);
    // Data word with its lowest byte first, one child, and text length 255.
    expected += std::string("\x78\x56\x34\x12\x01\0\0\0\xFF", 9);
    expected += std::string(255, 'x');
    expected += Int32(35) + std::string("\0\0\0\0\0\0\0\x80\x00\x40", 10); // child, key 2.0
    // What a node has when nothing is set: both images 0, state and overlay -1.
    expected += std::string("\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 16);
    expected += std::string("\0\0\0\0\0\0\0\0\0", 9);
    EXPECT_EQ(Bytes(items), expected);

    // One node's entry is its record and its subtree's, without the count.
    std::ostringstream one(std::ios_base::binary);
    node->WriteData(one);
    // The first four bytes are the count of top-level nodes, which only the collection writes.
    EXPECT_EQ(one.str(), expected.substr(4));
}

TEST(NodeStream, EmptyCollectionIsFourZeroBytes) {
    TControlHost host;
    EXPECT_EQ(Bytes(host.Items), std::string(4, '\0'));
    Build(host.Items, "a(b) c");
    // Reading replaces the old nodes, so a count of zero leaves the tree empty.
    ReadBytes(host.Items, std::string(4, '\0'));
    EXPECT_EQ(host.Items.Count(), 0);
    EXPECT_EQ(host.Items.GetFirstNode(), nullptr);
}

TEST(NodeStream, RoundTripKeepsShapeAttributesAndKeys) {
    TMSTreeNodes items;
    Build(items, "a(b(c d) e) f(g) h");
    // A text with a NUL inside, one of the longest length, an empty one and one with a multi-byte
    // character. The explicit 10 keeps what follows the NUL.
    const std::string texts[] = {std::string("nul\0inside", 10), std::string(255, 'y'), "", "é"};
    int i = 0;
    // They do not ascend in document order: 3.0 is followed by a tiny key and then a huge one.
    // Reading has to keep the stream's order and each key as stored, without sorting or
    // renumbering.
    const long double keys[] = {0.1L,
                                1.5L,
                                3.0L,
                                std::numeric_limits<long double>::denorm_min() * 3,
                                std::numeric_limits<long double>::max() / 4,
                                4.5L,
                                6.0L,
                                7.0L};
    for (TMSTreeNode* node = items.GetFirstNode(); node; node = node->GetNext(), ++i) {
        if (i < 4)
            node->SetText(texts[i]);
        node->SetImageIndex(i);
        node->SetSelectedIndex(i + 10);
        // Runs from -3 to 4, and the overlay from 0 to -7, so negative numbers pass through the
        // stream too.
        node->SetStateIndex(i - 3);
        node->SetOverlayIndex(-i);
        node->SetData(i * 1000003);
        node->SetOrderKey(keys[i]);
    }
    const std::string written = Bytes(items);

    TMSTreeNodes copy;
    ReadBytes(copy, written);
    ASSERT_EQ(copy.Count(), items.Count());
    // Walks both trees by position in document order; equal levels and counts at each position
    // mean equal shape.
    for (int k = 0; k < items.Count(); ++k) {
        const TMSTreeNode* a = items[k];
        const TMSTreeNode* b = copy[k];
        EXPECT_EQ(b->Text(), a->Text());
        EXPECT_EQ(b->Level(), a->Level());
        EXPECT_EQ(b->Count(), a->Count());
        EXPECT_EQ(b->ImageIndex(), a->ImageIndex());
        EXPECT_EQ(b->SelectedIndex(), a->SelectedIndex());
        EXPECT_EQ(b->StateIndex(), a->StateIndex());
        EXPECT_EQ(b->OverlayIndex(), a->OverlayIndex());
        EXPECT_EQ(b->Data(), a->Data());
        EXPECT_EQ(b->OrderKey(), a->OrderKey()) << k;
        EXPECT_EQ(b->HasChildren(), a->Count() > 0);
    }
    // Writing the copy again also catches differences that the getters above do not show.
    EXPECT_EQ(Bytes(copy), written);
}

TEST(NodeStream, BrokenStreamsFailAndKeepWhatWasRead) {
    // A record holds 35 to 290 bytes, so 34 and 291 are refused even though that many bytes
    // follow. The huge counts have to fail at the end of the stream, with the nodes before it
    // kept.
    struct Case {
        const char* What;
        // A plain literal becomes a string up to its first NUL: "\x01\0" is one byte, three short
        // of a count.
        std::string Stream;
        const char* Kept;
    } cases[] = {
        {"no count", "\x01\0", ""},
        {"count without entry", Int32(1), ""},
        {"size 34", Int32(1) + Int32(34) + std::string(34, '\0'), ""},
        {"size 291", Int32(1) + Int32(291) + std::string(291, '\0'), ""},
        {"negative size", Int32(1) + Int32(-1), ""},
        {"length past the record", Int32(1) + Entry("ab", 0, 0, 1), ""},
        {"record cut short", Int32(1) + Entry("abc").substr(0, 20), ""},
        {"second top-level node missing", Int32(2) + Entry("a", 1) + Entry("a1"), "a(a1)"},
        {"child missing", Int32(1) + Entry("a", 2) + Entry("a1") + Entry("b").substr(0, 3),
         "a(a1)"},
        {"huge count", Int32(0x7FFFFFFF) + Entry("a"), "a"},
        {"huge child count", Int32(1) + Entry("a", 0x7FFFFFFF) + Entry("b"), "a(b)"},
    };
    for (const Case& c : cases) {
        TControlHost host;
        // "old" is in none of the kept shapes: the tree is emptied even when the count itself
        // cannot be read.
        Build(host.Items, "old");
        try {
            ReadBytes(host.Items, c.Stream);
            // Records the failure and goes on to the remaining cases.
            ADD_FAILURE() << c.What << ": no error";
        } catch (const EReadError& e) {
            EXPECT_STREQ(e.what(), "Stream read error") << c.What;
        }
        EXPECT_EQ(Shape(host.Items), c.Kept) << c.What;
    }

    // A length byte short of the record is taken as it says; the rest of the record is spare.
    TMSTreeNodes items;
    // The length byte says 4 - 2 = 2 while the size still covers four, so "cd" is skipped.
    ReadBytes(items, Int32(1) + Entry("abcd", 0, 0, -2));
    EXPECT_EQ(Shape(items), "ab");
}

TEST(NodeStream, DeepTreesNeedNoStack) {
    TMSTreeNodes items;
    TMSTreeNode* node = items.Add(nullptr, "0");
    // Each node is the child of the one before, which gives 100000 levels. A reader or writer that
    // called itself per level would need as many stack frames.
    for (int i = 1; i < 100000; ++i)
        node = items.AddChild(node, "n");
    const std::string written = Bytes(items);

    TMSTreeNodes copy;
    ReadBytes(copy, written);
    EXPECT_EQ(copy.Count(), 100000);
    // Levels count from 0, so the last of 100000 nodes is at 99999.
    EXPECT_EQ(copy[99999]->Level(), 99999);
    EXPECT_EQ(Bytes(copy), written);
}

TEST(NodeStream, NodeReadsItsEntryAndAddsItsChildren) {
    TMSTreeNodes items;
    TMSTreeNode* node = items.Add(nullptr, "before");
    items.AddChild(node, "kept");
    // Entries follow in document order, each with its own child count: "after" claims two
    // children, and x takes x1 before y is read as the second.
    std::istringstream in(Entry("after", 2) + Entry("x", 1) + Entry("x1") + Entry("y"),
                          std::ios_base::binary);
    node->ReadData(in);
    // The node takes over the entry's text but keeps the child it had; the children read go behind
    // it.
    EXPECT_EQ(Shape(items), "after(kept x(x1) y)");
    EXPECT_EQ(node->OrderKey(), 1.0L);
}

TEST(NodeStream, ExtendedFloatsConvertTheSameEverywhere) {
    // Both zeros, values that binary cannot hold exactly, one far beyond the range of a double,
    // the limits, and subnormals, which have no leading integer bit.
    const long double values[] = {0.0L,
                                  -0.0L,
                                  1.0L,
                                  -2.5L,
                                  0.1L,
                                  1.0L / 3,
                                  1e300L * 1e300L,
                                  std::numeric_limits<long double>::max(),
                                  std::numeric_limits<long double>::min(),
                                  std::numeric_limits<long double>::denorm_min(),
                                  std::numeric_limits<long double>::min() / 3,
                                  std::numeric_limits<long double>::infinity(),
                                  -std::numeric_limits<long double>::infinity()};
    for (const long double value : values) {
        const TExtended80 bytes = ExtendedToBytes(value);
        // The portable conversion has to agree with the other one in every byte. The cast serves
        // the message only and may show a large value as infinity.
        EXPECT_EQ(PortableExtendedToBytes(value), bytes) << static_cast<double>(value);
        const long double back = PortableExtendedFromBytes(bytes);
        EXPECT_EQ(back, value);
        // 0.0 and -0.0 compare equal, so a lost sign has to be looked for separately.
        EXPECT_EQ(std::signbit(back), std::signbit(value));
        EXPECT_EQ(ExtendedFromBytes(bytes), value);
    }
    // 1.0 is the mantissa with only its top bit set, lowest byte first, then the biased exponent
    // 0x3FFF.
    const TExtended80 one = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    EXPECT_EQ(PortableExtendedToBytes(1.0L), one);
    // A NaN is unequal to itself, so it cannot be one of the values in the loop above.
    EXPECT_TRUE(std::isnan(PortableExtendedFromBytes(
        PortableExtendedToBytes(std::numeric_limits<long double>::quiet_NaN()))));
    // An unnormal (integer bit clear, exponent not zero) is no number for the x87 unit.
    const TExtended80 unnormal = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
    // Taken digit by digit, these bytes would give 0.5; the conversion has to return NaN instead.
    EXPECT_TRUE(std::isnan(PortableExtendedFromBytes(unnormal)));
}

} // namespace
