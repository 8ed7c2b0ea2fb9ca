// The node model on its own, without any control: shape, document order, order keys,
// child indicators, expansion events and deletion reports.
#include "treeview/MSTreeNode.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Records what the nodes tell their control, in order.
class TRecordingHost : public TMSTreeViewHost {
public:
    std::vector<std::string> Log;
    bool AllowExpand = true;

    bool CanExpand(TMSTreeNode* Node) override {
        Log.push_back("expanding " + Node->Text());
        return AllowExpand;
    }
    void Expand(TMSTreeNode* Node) override { Log.push_back("expanded " + Node->Text()); }
    bool CanCollapse(TMSTreeNode* Node) override {
        Log.push_back("collapsing " + Node->Text());
        return true;
    }
    void Collapse(TMSTreeNode* Node) override { Log.push_back("collapsed " + Node->Text()); }
    void Deletion(TMSTreeNodes&, TMSTreeNode* Node) override {
        Log.push_back("deletion " + Node->Text());
    }
};

std::vector<std::string> TextsInDocumentOrder(const TMSTreeNodes& Items) {
    std::vector<std::string> texts;
    for (TMSTreeNode* node = Items.GetFirstNode(); node; node = node->GetNext())
        texts.push_back(node->Text());
    return texts;
}

void ExpectKeysIncrease(const TMSTreeNodes& Items) {
    const TMSTreeNode* prev = nullptr;
    for (TMSTreeNode* node = Items.GetFirstNode(); node; prev = node, node = node->GetNext()) {
        if (prev) {
            EXPECT_LT(prev->OrderKey(), node->OrderKey()) << node->Text();
        }
    }
}

TEST(TreeNodes, DocumentOrderLevelsAndIndices) {
    TMSTreeNodes items;
    TMSTreeNode* a = items.Add(nullptr, "a");
    TMSTreeNode* a1 = items.AddChild(a, "a1");
    TMSTreeNode* a11 = items.AddChild(a1, "a11");
    TMSTreeNode* a2 = items.AddChild(a, "a2");
    TMSTreeNode* b = items.Add(a, "b");

    EXPECT_EQ(TextsInDocumentOrder(items), (std::vector<std::string>{"a", "a1", "a11", "a2", "b"}));
    EXPECT_EQ(a->Level(), 0);
    EXPECT_EQ(a11->Level(), 2);
    EXPECT_EQ(a->AbsoluteIndex(), 0);
    EXPECT_EQ(b->AbsoluteIndex(), 4);
    EXPECT_EQ(a2->AbsoluteIndex(), 3);
    EXPECT_EQ(items.Count(), 5);
    EXPECT_EQ(items[3], a2);
    EXPECT_EQ(items[1], a1);
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(a->Item(1), a2);
    EXPECT_EQ(a->IndexOf(a2), 1);
    EXPECT_EQ(a->IndexOf(b), -1);
    EXPECT_TRUE(a11->HasAsParent(a));
    EXPECT_TRUE(a11->HasAsParent(nullptr));
    EXPECT_FALSE(a->HasAsParent(a11));
    EXPECT_EQ(a->DescendantCount(), 3);
    // GetPrev goes to the deepest last descendant of the previous sibling, expanded or not.
    EXPECT_EQ(a2->GetPrev(), a11);
    EXPECT_EQ(b->GetPrev(), a2);
    EXPECT_EQ(a->GetPrev(), nullptr);
    // Visible rows skip collapsed subtrees.
    EXPECT_EQ(a->GetNextVisible(), b);
    a->Expand(false);
    EXPECT_EQ(a->GetNextVisible(), a1);
    EXPECT_EQ(a1->GetNextVisible(), a2);
    EXPECT_EQ(a11->GetNextVisible(), nullptr);
    EXPECT_EQ(b->GetPrevVisible(), a2);
    ExpectKeysIncrease(items);
}

TEST(TreeNodes, IndexErrors) {
    TMSTreeNodes items;
    TMSTreeNode* a = items.Add(nullptr, "a");
    items.AddChild(a, "a1");
    try {
        items.Item(items.Count());
        FAIL();
    } catch (const ETreeViewError& e) {
        EXPECT_STREQ(e.what(), "Invalid index");
    }
    EXPECT_THROW(items.Item(-1), ETreeViewError);
    try {
        a->Item(1);
        FAIL();
    } catch (const ETreeViewError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (1)");
    }
}

// Each row: how the tree is built, which node is checked, its expected key.
TEST(TreeNodes, OrderKeys) {
    { // first node 1.0, then 2.0, 3.0 at the end
        TMSTreeNodes items;
        EXPECT_EQ(items.Add(nullptr, "a")->OrderKey(), 1.0L);
        EXPECT_EQ(items.Add(nullptr, "b")->OrderKey(), 2.0L);
        EXPECT_EQ(items.Add(nullptr, "c")->OrderKey(), 3.0L);
    }
    { // between two nodes: the midpoint
        TMSTreeNodes items;
        TMSTreeNode* a = items.Add(nullptr, "a");
        items.Add(nullptr, "b");
        EXPECT_EQ(items.AddChild(a, "a1")->OrderKey(), 1.5L);
    }
    { // before the first node: half its key
        TMSTreeNodes items;
        TMSTreeNode* a = items.Add(nullptr, "a");
        TMSTreeNode* first = items.InternalAddObject(nullptr, "first", 0, ipFirst);
        EXPECT_EQ(first->OrderKey(), 0.5L);
        EXPECT_EQ(a->OrderKey(), 1.0L);
    }
    { // equal neighbours: consecutive whole numbers from the previous node on
        TMSTreeNodes items;
        TMSTreeNode* a = items.Add(nullptr, "a");
        TMSTreeNode* b = items.Add(nullptr, "b");
        b->SetOrderKey(a->OrderKey());
        TMSTreeNode* a1 = items.AddChild(a, "a1");
        EXPECT_EQ(a->OrderKey(), 4.0L); // round(1) + 3
        EXPECT_EQ(a1->OrderKey(), 5.0L);
        EXPECT_EQ(b->OrderKey(), 6.0L);
    }
    { // a gap halved until it is gone is renumbered, and the order stays strict
        TMSTreeNodes items;
        TMSTreeNode* a = items.Add(nullptr, "a");
        items.Add(nullptr, "b");
        for (int i = 0; i < 300; ++i)
            items.InternalAddObject(a, std::to_string(i), 0, ipFirst);
        ExpectKeysIncrease(items);
    }
    { // a zero key ahead: renumbering from the first node
        TMSTreeNodes items;
        TMSTreeNode* a = items.Add(nullptr, "a");
        a->SetOrderKey(0);
        TMSTreeNode* first = items.InternalAddObject(nullptr, "first", 0, ipFirst);
        EXPECT_EQ(first->OrderKey(), 2.0L); // round(-1) + 3: the new node's own key
        EXPECT_EQ(a->OrderKey(), 3.0L);
    }
}

TEST(TreeNodes, ChildIndicatorFollowsChildren) {
    TRecordingHost host;
    TMSTreeNodes items(&host);
    TMSTreeNode* folder = items.Add(nullptr, "folder");
    EXPECT_FALSE(folder->HasChildren());
    TMSTreeNode* child = items.AddChild(folder, "child");
    EXPECT_TRUE(folder->HasChildren());
    child->Delete();
    EXPECT_FALSE(folder->HasChildren());
    EXPECT_EQ(folder->Count(), 0);
    EXPECT_EQ(items.Count(), 1);
}

TEST(TreeNodes, ExpansionEvents) {
    TRecordingHost host;
    TMSTreeNodes items(&host);
    TMSTreeNode* leaf = items.Add(nullptr, "leaf");
    TMSTreeNode* folder = items.Add(nullptr, "folder");
    items.AddChild(folder, "child");

    leaf->Expand(false); // no child indicator: nothing at all
    EXPECT_TRUE(host.Log.empty());

    folder->Expand(false);
    EXPECT_EQ(host.Log, (std::vector<std::string>{"expanding folder", "expanded folder"}));
    EXPECT_TRUE(folder->Expanded());

    host.Log.clear();
    folder->Collapse(false);
    EXPECT_EQ(host.Log, (std::vector<std::string>{"collapsing folder", "collapsed folder"}));

    host.Log.clear();
    host.AllowExpand = false;
    folder->Expand(false);
    EXPECT_EQ(host.Log, (std::vector<std::string>{"expanding folder"}));
    EXPECT_FALSE(folder->Expanded());

    // A quiet expansion asks no one and tells no one; a node without children stays closed.
    host.Log.clear();
    folder->ExpandQuietly();
    leaf->ExpandQuietly();
    EXPECT_TRUE(host.Log.empty());
    EXPECT_TRUE(folder->Expanded());
    EXPECT_FALSE(leaf->Expanded());
}

TEST(TreeNodes, DeletionReportsEveryNodeOnce) {
    TRecordingHost host;
    TMSTreeNodes items(&host);
    TMSTreeNode* a = items.Add(nullptr, "a");
    TMSTreeNode* a1 = items.AddChild(a, "a1");
    items.AddChild(a1, "a11");
    items.AddChild(a, "a2");
    items.Add(nullptr, "b");

    a1->Delete();
    EXPECT_EQ(host.Log, (std::vector<std::string>{"deletion a11", "deletion a1"}));
    EXPECT_EQ(TextsInDocumentOrder(items), (std::vector<std::string>{"a", "a2", "b"}));

    host.Log.clear();
    items.Clear();
    EXPECT_EQ(host.Log.size(), 3u);
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(items.GetFirstNode(), nullptr);
}

TEST(TreeNodes, DeepTreesNeedNoStack) {
    TMSTreeNodes items;
    TMSTreeNode* node = items.Add(nullptr, "0");
    for (int i = 1; i < 100000; ++i)
        node = items.AddChild(node, "n");
    EXPECT_EQ(node->Level(), 99999);
    EXPECT_EQ(node->AbsoluteIndex(), 99999);
    EXPECT_EQ(items.GetFirstNode()->DescendantCount(), 99999);
    items.GetFirstNode()->Expand(true);
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
}

TEST(TreeNodes, SequentialIndexWalksMatchDocumentOrder) {
    TMSTreeNodes items;
    TMSTreeNode* root = items.Add(nullptr, "root");
    for (int i = 0; i < 50; ++i) {
        TMSTreeNode* folder = items.AddChild(root, "f" + std::to_string(i));
        for (int j = 0; j < i % 5; ++j)
            items.AddChild(folder, "l");
    }
    int i = 0;
    for (TMSTreeNode* node = items.GetFirstNode(); node; node = node->GetNext(), ++i) {
        EXPECT_EQ(items[i], node);
        EXPECT_EQ(node->AbsoluteIndex(), i);
    }
    // Backwards and jumping around give the same answers.
    for (int k = items.Count() - 1; k >= 0; k -= 7)
        EXPECT_EQ(items[k]->AbsoluteIndex(), k);
}

} // namespace

TEST(TreeNodes, EveryNodeFoundByItsIdThroughAddsAndDeletes) {
    // Ids keep growing while nodes come and go, so live ids meet in the collection's table
    // again and again; after every step each node in the tree is found by its id, the ids of
    // removed nodes find nothing, and the count agrees with the tree.
    std::mt19937 random(5);
    TMSTreeNodes items;
    std::vector<TMSTreeNode*> live;
    std::vector<TItemId> gone;
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || random() % 5 < 3) {
            TMSTreeNode* parent =
                live.empty() || random() % 4 == 0 ? nullptr : live[random() % live.size()];
            items.AddChild(parent, std::to_string(step));
        } else {
            TMSTreeNode* victim = live[random() % live.size()];
            for (TMSTreeNode* node = victim; node && (node == victim || node->HasAsParent(victim));
                 node = node->GetNext())
                gone.push_back(node->ItemId());
            victim->Delete();
        }
        live.clear();
        for (TMSTreeNode* node = items.GetFirstNode(); node; node = node->GetNext())
            live.push_back(node);
        ASSERT_EQ(items.Count(), static_cast<int>(live.size())) << "step " << step;
        for (TMSTreeNode* node : live)
            ASSERT_EQ(items.GetNode(node->ItemId()), node) << "step " << step;
        for (TItemId id : gone)
            ASSERT_EQ(items.GetNode(id), nullptr) << "step " << step;
    }
}
