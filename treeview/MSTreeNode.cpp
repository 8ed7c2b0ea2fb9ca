/*
 * Keeps an ordered forest of nodes joined by parent, child and sibling pointers, and reports
 * changes to a host, which by default does nothing. Adding builds a node, links it, hands its
 * ownership to a table under a fresh item id and then gives it an order key. Removal goes
 * bottom-up and reports each node before freeing it. A nonzero item id marks a node that the table
 * holds, and the setters test it before they ask for a repaint. Relinking drops the remembered
 * index position and last node.
 */
#include "treeview/MSTreeNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Host defaults

std::unique_ptr<TMSTreeNode> TMSTreeViewHost::CreateNode(TMSTreeNodes& Owner) {
    return std::make_unique<TMSTreeNode>(Owner);
}

// ---------------------------------------------------------------------------------------------
// Shape

void TMSTreeShape::Link(TMSTreeNodes& Items, TMSTreeNode* Node, TMSTreeNode* Parent,
                        TNodeInsertPos Pos, TMSTreeNode* Sibling) {
    TMSTreeNode*& first = Parent ? Parent->FFirstChild : Items.FFirstRoot;
    TMSTreeNode*& last = Parent ? Parent->FLastChild : Items.FLastRoot;
    TMSTreeNode* before = nullptr; // the node that will precede Node
    switch (Pos) {
    case ipFirst:
        before = nullptr;
        break;
    case ipLast:
        before = last;
        break;
    case ipAfter:
        before = Sibling;
        break;
    }
    Node->FParent = Parent;
    Node->FPrevSibling = before;
    // Must be read before the links change. In an empty list both neighbours are null, so Node
    // becomes first and last at once.
    Node->FNextSibling = before ? before->FNextSibling : first;
    if (Node->FNextSibling)
        Node->FNextSibling->FPrevSibling = Node;
    else
        last = Node;
    if (before)
        before->FNextSibling = Node;
    else
        first = Node;
    if (Parent)
        ++Parent->FChildCount;
    Items.InvalidateIndexCache();
}

// Takes Node out of its sibling list but leaves its own child pointers alone, so a subtree stays
// hanging from it. The parent's FHasChildren is not updated here either; DestroySteps does that.
void TMSTreeShape::Unlink(TMSTreeNodes& Items, TMSTreeNode* Node) {
    TMSTreeNode* parent = Node->FParent;
    TMSTreeNode*& first = parent ? parent->FFirstChild : Items.FFirstRoot;
    TMSTreeNode*& last = parent ? parent->FLastChild : Items.FLastRoot;
    if (Node->FPrevSibling)
        Node->FPrevSibling->FNextSibling = Node->FNextSibling;
    else
        first = Node->FNextSibling;
    if (Node->FNextSibling)
        Node->FNextSibling->FPrevSibling = Node->FPrevSibling;
    else
        last = Node->FPrevSibling;
    if (parent)
        --parent->FChildCount;
    Node->FParent = Node->FPrevSibling = Node->FNextSibling = nullptr;
    Items.InvalidateIndexCache();
}

// Children must hold exactly the nodes already under Parent, each once, because parent pointers
// and FChildCount are left as they are.
void TMSTreeShape::Reorder(TMSTreeNodes& Items, TMSTreeNode* Parent, TMSTreeNode* const* Children,
                           int Count) {
    TMSTreeNode*& first = Parent ? Parent->FFirstChild : Items.FFirstRoot;
    TMSTreeNode*& last = Parent ? Parent->FLastChild : Items.FLastRoot;
    TMSTreeNode* prev = nullptr;
    for (int i = 0; i < Count; ++i) {
        Children[i]->FPrevSibling = prev;
        if (prev)
            prev->FNextSibling = Children[i];
        prev = Children[i];
    }
    first = Count > 0 ? Children[0] : nullptr;
    last = prev;
    // The new last node may still point to its old follower. Turning A, B into B, A leaves A
    // pointing to B, and without this line a walk would circle forever.
    if (prev)
        prev->FNextSibling = nullptr;
    Items.InvalidateIndexCache();
}

// ---------------------------------------------------------------------------------------------
// TMSTreeNode

TMSTreeNode::TMSTreeNode(TMSTreeNodes& Owner) : FOwner(&Owner) {
    SetOrderKey(-1.0L);
}

TMSTreeNode::~TMSTreeNode() = default;

TMSTreeViewHost& TMSTreeNode::TreeView() const {
    return FOwner->Host();
}

void TMSTreeNode::SetText(const std::string& Value) {
    FText = Value;
    if (FItemId != 0)
        TreeView().ItemChanged(this);
    // The re-sort can move this node among its siblings, which matters to a caller that is
    // stepping through them.
    ReSortAfterChange(true);
}

void TMSTreeNode::SetData(std::int32_t Value) {
    FData = Value;
    ReSortAfterChange(false);
}

void TMSTreeNode::SetImageIndex(int Value) {
    FImageIndex = Value;
    if (FItemId != 0)
        TreeView().ItemChanged(this);
}

void TMSTreeNode::SetSelectedIndex(int Value) {
    FSelectedIndex = Value;
    if (FItemId != 0)
        TreeView().ItemChanged(this);
}

void TMSTreeNode::SetOverlayIndex(int Value) {
    FOverlayIndex = Value;
    if (FItemId != 0)
        TreeView().ItemChanged(this);
}

void TMSTreeNode::SetStateIndex(int Value) {
    FStateIndex = Value;
    if (FItemId != 0)
        TreeView().ItemChanged(this);
}

TMSTreeNode* TMSTreeNode::GetNextChild(const TMSTreeNode* Value) const {
    return Value ? Value->FNextSibling : nullptr;
}

TMSTreeNode* TMSTreeNode::GetNext() const {
    if (FFirstChild)
        return FFirstChild;
    // Climbs from the node itself until some level has a next sibling. In a tree A(B(C)), D the
    // step from C passes B and A and lands on D.
    for (const TMSTreeNode* node = this; node; node = node->FParent)
        if (node->FNextSibling)
            return node->FNextSibling;
    return nullptr;
}

TMSTreeNode* TMSTreeNode::GetPrev() const {
    TMSTreeNode* node = FPrevSibling;
    if (!node)
        return FParent;
    // The reverse of GetNext: in A(B(C)), D the step back from D goes through A and B to C.
    while (node->FLastChild)
        node = node->FLastChild;
    return node;
}

TMSTreeNode* TMSTreeNode::GetNextVisible() const {
    if (!IsVisible())
        return nullptr;
    if (FExpanded && FFirstChild)
        return FFirstChild;
    // IsVisible has shown that every ancestor is expanded, so a sibling found at any level on the
    // way up is visible too.
    for (const TMSTreeNode* node = this; node; node = node->FParent)
        if (node->FNextSibling)
            return node->FNextSibling;
    return nullptr;
}

TMSTreeNode* TMSTreeNode::GetPrevVisible() const {
    TMSTreeNode* node = FPrevSibling;
    if (!node)
        return FParent;
    while (node->FExpanded && node->FLastChild)
        node = node->FLastChild;
    return node;
}

int TMSTreeNode::Level() const {
    int level = 0;
    for (const TMSTreeNode* node = FParent; node; node = node->FParent)
        ++level;
    return level;
}

int TMSTreeNode::AbsoluteIndex() const {
    // Walk back to the start, or to the position the collection looked up last: the program
    // asks for the index of node after node in document order, which is then constant time.
    const TMSTreeNodes& items = *FOwner;
    int steps = 0;
    const TMSTreeNode* node = this;
    while (node) {
        // The cached node lies steps places before this one: a cache at index 10 reached after 3
        // steps gives 13. The cache then moves on to this node.
        if (node == items.FCacheNode && node->FItemId != 0) {
            const int index = items.FCacheIndex + steps;
            items.FCacheNode = this;
            items.FCacheIndex = index;
            return index;
        }
        node = node->GetPrev();
        ++steps;
    }
    if (FItemId != 0) {
        items.FCacheNode = this;
        items.FCacheIndex = steps - 1;
    }
    return steps - 1;
}

TMSTreeNode* TMSTreeNode::Item(int Index) const {
    TMSTreeNode* node = Index >= 0 ? FFirstChild : nullptr;
    for (int i = 0; node && i < Index; ++i)
        node = node->FNextSibling;
    if (!node)
        throw ETreeViewError("List index out of bounds (" + std::to_string(Index) + ")");
    return node;
}

int TMSTreeNode::IndexOf(const TMSTreeNode* Value) const {
    int index = 0;
    for (const TMSTreeNode* node = FFirstChild; node; node = node->FNextSibling, ++index)
        if (node == Value)
            return index;
    return -1;
}

bool TMSTreeNode::HasAsParent(const TMSTreeNode* Value) const {
    // Null stands for the top level, which is above every node. A node is not its own parent here.
    if (!Value)
        return true;
    for (const TMSTreeNode* node = FParent; node; node = node->FParent)
        if (node == Value)
            return true;
    return false;
}

int TMSTreeNode::DescendantCount() const {
    // Counts the whole subtree below this node without recursion; a child whose child
    // indicator is off is counted without its own children, as the indicator says there are none.
    int count = 0;
    std::vector<const TMSTreeNode*> pending{this};
    while (!pending.empty()) {
        const TMSTreeNode* node = pending.back();
        pending.pop_back();
        for (const TMSTreeNode* child = node->FFirstChild; child; child = child->FNextSibling) {
            ++count;
            if (child->FHasChildren)
                pending.push_back(child);
        }
    }
    return count;
}

bool TMSTreeNode::IsVisible() const {
    for (const TMSTreeNode* node = FParent; node; node = node->FParent)
        if (!node->FExpanded)
            return false;
    return FItemId != 0;
}

TRect TMSTreeNode::DisplayRect(bool TextOnly) const {
    return IsVisible() ? TreeView().ItemRect(const_cast<TMSTreeNode*>(this), TextOnly) : TRect{};
}

// The selected bit is not written here; that is left to the host. Clearing an unselected node does
// nothing, since SelectItem(nullptr) would take the caret from another node.
void TMSTreeNode::SetSelected(bool Value) {
    if (Value)
        TreeView().SelectItem(this);
    else if (FSelectedBit)
        TreeView().SelectItem(nullptr);
}

void TMSTreeNode::SetFocused(bool Value) {
    FFocusedBit = Value;
    if (FItemId != 0)
        TreeView().ItemChanged(this);
}

void TMSTreeNode::SetCut(bool Value) {
    FCutBit = Value;
    if (FItemId != 0)
        TreeView().ItemChanged(this);
}

void TMSTreeNode::SetDropTarget(bool Value) {
    if (Value)
        TreeView().SetDropHilite(this);
    else if (FDropHilited)
        TreeView().SetDropHilite(nullptr);
}

void TMSTreeNode::SetHasChildren(bool Value) {
    FHasChildren = Value;
    if (FItemId != 0)
        TreeView().ItemChanged(this);
}

void TMSTreeNode::SetExpanded(bool Value) {
    if (Value)
        Expand(false);
    else
        Collapse(false);
}

void TMSTreeNode::Expand(bool Recurse) {
    ExpandItem(true, Recurse);
}

void TMSTreeNode::Collapse(bool Recurse) {
    ExpandItem(false, Recurse);
}

void TMSTreeNode::ExpandItem(bool DoExpand, bool Recurse) {
    if (!Recurse) {
        ExpandOne(DoExpand);
        return;
    }
    // The whole subtree in document order. The shape is read again after each step, since an
    // expansion handler may fill a folder on the way.
    TMSTreeNode* node = this;
    // Parents come before children, also when collapsing. The node is read again after its
    // handlers have run, so a handler may add children but must not delete the node being visited.
    while (true) {
        node->ExpandOne(DoExpand);
        if (node->FFirstChild) {
            node = node->FFirstChild;
            continue;
        }
        while (node != this && !node->FNextSibling)
            node = node->FParent;
        if (node == this)
            return;
        node = node->FNextSibling;
    }
}

void TMSTreeNode::ExpandOne(bool DoExpand) {
    TMSTreeViewHost& view = TreeView();
    if (!FHasChildren)
        return;
    // The host may refuse. It may also change the node's children while it answers, which is why
    // FHasChildren is tested again before the notice.
    if (!(DoExpand ? view.CanExpand(this) : view.CanCollapse(this)))
        return;
    // The notice comes before the change, as the control's own expansions do it.
    if (FHasChildren) {
        if (DoExpand)
            view.Expand(this);
        else
            view.Collapse(this);
    }
    if (FItemId == 0 || FExpanded == DoExpand)
        return;
    if (DoExpand && !FFirstChild)
        return; // nothing to show: a native tree leaves such an item collapsed
    FExpanded = DoExpand;
    view.ShapeChanged();
}

void TMSTreeNode::ExpandQuietly() {
    if (FItemId == 0 || FExpanded || !FHasChildren || !FFirstChild)
        return;
    FExpanded = true;
    TreeView().ShapeChanged();
}

bool TMSTreeNode::EditText() {
    return FItemId != 0 && TreeView().EditLabel(this);
}

void TMSTreeNode::Delete() {
    // DestroySteps sets FDeleting early, so a handler that calls Delete on the same node starts no
    // second destruction. A node held by the table is freed when DestroyNode returns, so nothing
    // may touch it afterwards.
    if (!FDeleting)
        TMSTreeNodes::DestroyNode(this);
}

void TMSTreeNode::ReSortAfterChange(bool TextChanged) {
    if (!FInTree || FItemId == 0)
        return;
    TMSTreeViewHost& view = TreeView();
    const TSortType sort = view.SortType();
    if (TextChanged) {
        if (sort != stText && sort != stBoth)
            return;
    } else {
        // Without a handler there is nothing to order data by, as the base comparison looks at
        // texts. A dying node never triggers a sort by data.
        if ((sort != stData && sort != stBoth) || !view.HasCompareHandler() || FDeleting)
            return;
    }
    // Under a parent only the siblings are sorted. At the top level the host decides; its base
    // AlphaSortAll does nothing.
    if (FParent)
        FParent->AlphaSort();
    else
        view.AlphaSortAll();
}

// ---------------------------------------------------------------------------------------------
// TMSTreeNodes

TMSTreeViewHost& TMSTreeNodes::DefaultHost() {
    static TMSTreeViewHost host;
    return host;
}

TMSTreeNodes::TMSTreeNodes(TMSTreeViewHost* Host) : FHost(Host ? Host : &DefaultHost()) {}

TMSTreeNodes::~TMSTreeNodes() {
    // Without reports: whoever is being destroyed with us must not be called back.
    FHost = &DefaultHost();
    FNodes.Clear();
}

TMSTreeNode* TMSTreeNodes::Item(int Index) const {
    if (Index < 0 || Index >= Count())
        throw ETreeViewError("Invalid index");
    // Walk from the nearest known position: the start, or the last one looked up.
    const TMSTreeNode* node = FFirstRoot;
    int at = 0;
    // Uses the cache only when it is nearer than the start. With the cache at 95, Index 100 takes
    // 5 steps, while Index 3 starts at the first node, as 92 is not below 3.
    if (FCacheNode && std::abs(Index - FCacheIndex) < Index) {
        node = FCacheNode;
        at = FCacheIndex;
    }
    while (node && at < Index) {
        node = node->GetNext();
        ++at;
    }
    while (node && at > Index) {
        node = node->GetPrev();
        --at;
    }
    if (!node)
        throw ETreeViewError("Invalid index");
    FCacheNode = node;
    FCacheIndex = Index;
    return const_cast<TMSTreeNode*>(node);
}

TMSTreeNode* TMSTreeNodes::GetNode(TItemId ItemId) const {
    return FNodes.Find(ItemId);
}

TMSTreeNode* TMSTreeNodes::Add(TMSTreeNode* Sibling, const std::string& S) {
    return AddObject(Sibling, S, 0);
}

TMSTreeNode* TMSTreeNodes::AddObject(TMSTreeNode* Sibling, const std::string& S,
                                     std::int32_t Data) {
    // Sibling only names the level. The node goes to the end of that level, not next to Sibling,
    // and a null Sibling means the top level.
    return InternalAddObject(Sibling ? Sibling->Parent() : nullptr, S, Data, ipLast);
}

TMSTreeNode* TMSTreeNodes::AddChild(TMSTreeNode* Parent, const std::string& S) {
    return AddChildObject(Parent, S, 0);
}

TMSTreeNode* TMSTreeNodes::AddChildObject(TMSTreeNode* Parent, const std::string& S,
                                          std::int32_t Data) {
    return InternalAddObject(Parent, S, Data, ipLast);
}

TMSTreeNode* TMSTreeNodes::InternalAddObject(TMSTreeNode* Parent, const std::string& S,
                                             std::int32_t Data, TNodeInsertPos Pos,
                                             TMSTreeNode* Sibling) {
    FHost->ClearClickFlags();
    std::unique_ptr<TMSTreeNode> created = FHost->CreateNode(*this);
    // Tested before anything is linked, so a throw leaves the tree's shape as it was and created
    // frees the new node.
    if (!created || (Pos == ipAfter && (!Sibling || Sibling->FParent != Parent)) ||
        (Parent && Parent->FOwner != this))
        throw EOutOfResources("Unable to insert an item");
    TMSTreeNode* node = created.get();
    // The item id is still 0 and FInTree false, so these setters only store: no repaint and no
    // sort.
    node->SetData(Data);
    node->SetText(S);
    node->FInTree = true;
    // Appending at the very end keeps every earlier index valid, and needs no walk to learn
    // that nothing follows (a tree built top-down is built at its end).
    const TMSTreeNode* cache = FCacheNode;
    const int cacheIndex = FCacheIndex;
    // An append under a higher ancestor of the last node is also at the end but takes the walk: in
    // A(B(C)), a node added under A gets null from GetNext and meets the same branch below.
    const bool atEnd = Pos == ipLast && FDocLast &&
                       (Parent == FDocLast || Parent == FDocLast->FParent || Parent == nullptr);
    TMSTreeShape::Link(*this, node, Parent, Pos, Sibling);
    TMSTreeNode* next = atEnd ? nullptr : node->GetNext();
    // Link has dropped the cache, but no earlier node moved, so the saved position is still right.
    // After an insertion in the middle it stays dropped.
    if (!next) {
        FDocLast = node;
        FCacheNode = cache;
        FCacheIndex = cacheIndex;
    }
    Adopt(std::move(created));
    if (Parent) {
        Parent->FHasChildren = true;
        Repaint(Parent);
    }
    AssignOrderKey(node, next);
    FHost->ShapeChanged();
    return node;
}

// Fits Node between its neighbours by halving the gap, so that the others keep their keys: between
// 1 and 2 it gets 1.5, before a first key of 1 it gets 0.5, after a last key of 4 it gets 5. When
// neighbouring keys are equal or the half comes out as zero, nodes are renumbered instead. Node
// must be linked already, as its predecessor is read from the links.
void TMSTreeNodes::AssignOrderKey(TMSTreeNode* Node, const TMSTreeNode* next) {
    const TMSTreeNode* prev = Node->GetPrev();
    if (!prev && !next) {
        Node->SetOrderKey(1.0L);
    } else if (!prev) {
        const long double nextKey = next->OrderKey();
        const long double half = nextKey / 2;
        if (nextKey == 0 || nextKey == Node->OrderKey() || half == 0)
            RenumberOrderKeys(nullptr);
        else
            Node->SetOrderKey(half);
    } else if (!next) {
        Node->SetOrderKey(prev->OrderKey() + 1);
    } else {
        const long double prevKey = prev->OrderKey();
        const long double nextKey = next->OrderKey();
        const long double half = (nextKey - prevKey) / 2;
        if (nextKey == 0 || prevKey == nextKey || half == 0)
            RenumberOrderKeys(const_cast<TMSTreeNode*>(prev));
        else
            Node->SetOrderKey(prevKey + half);
    }
}

void TMSTreeNodes::RenumberOrderKeys(TMSTreeNode* From) {
    TMSTreeNode* node = From ? From : FFirstRoot;
    if (!node)
        return;
    // nearbyint rounds half to even in the default rounding mode.
    long double key = std::nearbyintl(node->OrderKey()) + 2;
    // From gets a new key as well, above its old one, so the nodes before it can keep theirs. From
    // 1.5, rounded to 2 and raised to 4, the keys run 5, 6, 7.
    for (; node; node = node->GetNext())
        node->SetOrderKey(++key);
}

void TMSTreeNodes::Repaint(TMSTreeNode* Node) {
    if (FUpdateCount > 0 || !HasView())
        return;
    // The first visible node on the way up is the topmost collapsed ancestor, or Node itself.
    TMSTreeNode* visible = Node;
    for (TMSTreeNode* node = Node->Parent(); node; node = node->Parent())
        if (!node->FExpanded)
            visible = node;
    FHost->ItemChanged(visible);
}

void TMSTreeNodes::Delete(TMSTreeNode* Node) {
    // A node without an item never reaches RemoveItems, where the others are reported, so its
    // Deletion notice is sent here.
    if (Node->FItemId == 0)
        FHost->Deletion(*this, Node);
    Node->Delete();
}

void TMSTreeNodes::Clear() {
    if (!FFirstRoot)
        return;
    FHost->ItemsRemoving(nullptr);
    // The single ItemsRemoving above covers all nodes, hence false. FLastRoot is read afresh each
    // round, as RemoveItems unlinks it.
    while (FLastRoot)
        RemoveItems(FLastRoot, false);
    FHost->ShapeChanged();
}

void TMSTreeNodes::DestroyNode(TMSTreeNode* Node) {
    TMSTreeNodes& items = *Node->FOwner;
    std::unique_ptr<TMSTreeNode> owned = items.DestroySteps(Node);
    // owned frees the node here, after its last step.
}

// Works hand in hand with RemoveItems. Started by Delete, the node still has its item, and
// RemoveItems takes the whole subtree down. Called back from RemoveItems, the item id is already
// 0, so the removal is not started again.
std::unique_ptr<TMSTreeNode> TMSTreeNodes::DestroySteps(TMSTreeNode* Node) {
    TMSTreeViewHost& view = *FHost;
    view.SetNodeDeleting(true);
    view.ClearClickFlags();
    Node->FDeleting = true;
    view.NodeDestroying(Node);
    TMSTreeNode* parent = Node->FParent;
    if (parent && !parent->FDeleting) {
        // Deleting the only child takes the parent's expand button away.
        const int n = parent->IndexOf(Node) != -1 ? 1 : 0;
        // Node is still linked, so a count of 1 means that it is the only child; n is 0 if the
        // parent's list does not contain it.
        if (parent->CompareCount(n)) {
            Node->SetExpanded(false);
            parent->SetHasChildren(false);
        }
    }
    std::unique_ptr<TMSTreeNode> owned;
    if (Node->FItemId != 0)
        owned = RemoveItems(Node, true);
    // When the removal was started here, Node is still alive: RemoveItems found FDeleting set and
    // returned its ownership instead of freeing it.
    Node->FData = 0;
    view.SetNodeDeleting(false);
    return owned;
}

std::unique_ptr<TMSTreeNode> TMSTreeNodes::RemoveItems(TMSTreeNode* Top, bool Notify) {
    // Top's native item goes away with every item below it. Each is reported, children
    // before their parent and without recursion, so that any depth is safe: the report takes
    // the node out of the selection, clears its item, fires OnDeletion and frees the node,
    // except Top when its own destruction started this: that one goes back to the caller.
    if (Notify)
        FHost->ItemsRemoving(Top);
    TMSTreeNode* node = Top;
    // Goes down to a leaf first. For Top(A(B), C) the order of removal is B, A, C, Top.
    while (node->FFirstChild)
        node = node->FFirstChild;
    while (true) {
        TMSTreeNode* parent = node->FParent;
        const bool isTop = node == Top;
        // Read before DestroySteps sets the flag. It is true for a Top whose own destruction
        // called this method, and then the steps must not run a second time.
        const bool wasDeleting = node->FDeleting;
        FHost->RemoveFromSelection(node);
        // Holding owned keeps the node alive through the reports. The Deletion handler finds its
        // item id 0 and GetNode no longer returns it, but its links to parent and siblings still
        // hold until Unlink.
        std::unique_ptr<TMSTreeNode> owned = Release(node);
        FHost->Deletion(*this, node);
        if (!wasDeleting)
            DestroySteps(node); // its own steps; the item is already gone
        // Comes after DestroySteps, which counts the node among its parent's children when it
        // looks for an only child.
        TMSTreeShape::Unlink(*this, node);
        if (isTop) {
            FHost->ShapeChanged();
            if (wasDeleting)
                return owned;
            return nullptr; // owned frees Top
        }
        owned.reset();
        node = parent;
        while (node->FFirstChild)
            node = node->FFirstChild;
    }
}

TItemId TMSTreeNodes::Adopt(std::unique_ptr<TMSTreeNode> Node) {
    // 0 is passed over because it means no item, and an id still in the table is passed over so
    // that two nodes never share one.
    do
        ++FLastItemId;
    while (FLastItemId == 0 || FNodes.Find(FLastItemId));
    Node->FItemId = FLastItemId;
    FNodes.Insert(std::move(Node));
    return FLastItemId;
}

std::unique_ptr<TMSTreeNode> TMSTreeNodes::Release(TMSTreeNode* Node) {
    if (Node->FItemId == 0)
        return nullptr;
    std::unique_ptr<TMSTreeNode> owned = FNodes.Take(Node->FItemId);
    Node->FItemId = 0;
    if (!owned)
        return nullptr;
    if (FCacheNode == Node)
        FCacheNode = nullptr;
    return owned;
}

// Calls nest and only the outermost pair reaches the host, so each BeginUpdate needs its
// EndUpdate, or redrawing stays off.
void TMSTreeNodes::BeginUpdate() {
    if (FUpdateCount == 0)
        FHost->SetRedraw(false);
    ++FUpdateCount;
}

void TMSTreeNodes::EndUpdate() {
    --FUpdateCount;
    if (FUpdateCount == 0)
        FHost->SetRedraw(true);
}

// ---------------------------------------------------------------------------------------------
// Sorting

namespace {

// The user's collation, taken from the environment once. Plain strcoll would follow whatever
// the process last passed to setlocale, which is "C" in a program that never did (the model
// runs without a GUI application too), and that orders bytes, not words.
locale_t UserCollation() {
    static const locale_t collation = [] {
        locale_t user = newlocale(LC_COLLATE_MASK, "", locale_t(nullptr));
        // A locale named by the environment may not be installed, hence the fallback. If that
        // fails too, CompareNodes uses strcmp.
        return user ? user : newlocale(LC_COLLATE_MASK, "C", locale_t(nullptr));
    }();
    return collation;
}

} // namespace

int TMSTreeViewHost::CompareNodes(TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t) {
    // Locale-aware and case-sensitive, in the user's locale.
    const locale_t collation = UserCollation();
    if (!collation)
        return std::strcmp(Node1->Text().c_str(), Node2->Text().c_str());
    return strcoll_l(Node1->Text().c_str(), Node2->Text().c_str(), collation);
}

bool TMSTreeViewHost::AlphaSortAll() {
    return false;
}

void TMSTreeViewHost::SortTypeChanged() {
    // Texts can always be compared; data only by an OnCompare handler.
    const TSortType sort = SortType();
    if (sort == stText || sort == stBoth || (sort == stData && HasCompareHandler()))
        AlphaSortAll();
}

bool TMSTreeNode::AlphaSort() {
    return CustomSort(nullptr, 0);
}

bool TMSTreeNode::CustomSort(const TTVSortProc& SortProc, std::intptr_t Data) {
    if (FItemId == 0)
        return false;
    FOwner->SortChildren(this, SortProc, Data);
    return true;
}

void TMSTreeNodes::SortChildren(TMSTreeNode* Parent, const TTVSortProc& SortProc,
                                std::intptr_t Data) {
    std::vector<TMSTreeNode*> children;
    for (TMSTreeNode* child = Parent ? Parent->FFirstChild : FFirstRoot; child;
         child = child->FNextSibling)
        children.push_back(child);
    if (children.size() < 2)
        return;
    // Equal nodes keep their present order. The comparison must be consistent, as stable_sort
    // requires a strict weak ordering, and must not add or delete children, because the vector
    // holds plain pointers to them.
    std::stable_sort(children.begin(), children.end(), [&](TMSTreeNode* a, TMSTreeNode* b) {
        return (SortProc ? SortProc(a, b, Data) : FHost->CompareNodes(a, b, Data)) < 0;
    });
    TMSTreeShape::Reorder(*this, Parent, children.data(), static_cast<int>(children.size()));
    FHost->ShapeChanged();
}

bool TMSTreeNodes::SortAll(const TTVSortProc& SortProc, std::intptr_t Data) {
    // The top level goes first. Below it, a node whose child indicator is off is passed over and
    // its children keep their order.
    SortChildren(nullptr, SortProc, Data);
    // Sorting a node's children only permutes what follows it, so one walk visits every node.
    for (TMSTreeNode* node = FFirstRoot; node; node = node->GetNext())
        if (node->FHasChildren)
            SortChildren(node, SortProc, Data);
    return true;
}
