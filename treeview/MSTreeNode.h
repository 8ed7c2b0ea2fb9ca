#pragma once

// The tree's nodes and their collection: the program's whole in-memory picture of the
// Favorites tree. The shape (parent, siblings, children) and the per-row state bits live in
// the nodes themselves, so the model works without any window; a view that shows the nodes
// (TMSTreeView) mirrors them and is told of every change through TMSTreeViewHost.

#include "platform/Errors.h"
#include "treeview/MSTreeNodeTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>

class TMSTreeNode;
class TMSTreeNodes;

enum TNodeInsertPos { ipFirst = 0, ipLast = 1, ipAfter = 2 };
enum TNodeMoveMode { nmAdd = 0, nmAddFirst = 1, nmAddChild = 2, nmAddChildFirst = 3, nmInsert = 4 };
enum TSortType { stNone = 0, stData = 1, stText = 2, stBoth = 3 };

// Comparison used by CustomSort: negative, zero or positive, like strcmp.
using TTVSortProc = std::function<int(TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t Data)>;

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};

// What the nodes need from the control that shows them. Every call has a neutral default,
// which is what a collection without a control uses: everything allowed, nothing drawn.
class TMSTreeViewHost {
public:
    virtual ~TMSTreeViewHost() = default;

    // The one place where node objects are made, so that a control can make its own kind.
    virtual std::unique_ptr<TMSTreeNode> CreateNode(TMSTreeNodes& Owner);

    // Multi-selection flags: a node's adding or destruction ends a pending Ctrl/Shift click.
    virtual void ClearClickFlags() {}
    virtual void SetNodeDeleting(bool /*Value*/) {}
    // A node's destruction has begun (the control forgets it as its last drop target).
    virtual void NodeDestroying(TMSTreeNode* /*Node*/) {}

    // Expanding and collapsing: the Can... queries may refuse; the others are notices.
    virtual bool CanExpand(TMSTreeNode* /*Node*/) { return true; }
    virtual bool CanCollapse(TMSTreeNode* /*Node*/) { return true; }
    virtual void Expand(TMSTreeNode* /*Node*/) {}
    virtual void Collapse(TMSTreeNode* /*Node*/) {}

    // Deletion reports, one per removed node, before the node is freed: the control takes the
    // node out of its selection; Deletion fires the control's OnDeletion (the collection as
    // Sender).
    virtual void RemoveFromSelection(TMSTreeNode* /*Node*/) {}
    virtual void Deletion(TMSTreeNodes& /*Sender*/, TMSTreeNode* /*Node*/) {}

    // Shape and look. ItemsRemoving comes before a subtree leaves the tree (nil: all nodes),
    // while it is still whole, so that the caret can move off it as a native tree's does.
    virtual void ItemsRemoving(TMSTreeNode* /*Node*/) {}
    virtual void ShapeChanged() {}
    virtual void ItemChanged(TMSTreeNode* /*Node*/) {}
    virtual void SetRedraw(bool /*Value*/) {}

    // Caret, drop highlight, in-place editing, geometry.
    virtual TMSTreeNode* Caret() const { return nullptr; }
    // Moves the caret to Node (nil: no caret) with the control's selection rules and events.
    virtual void SelectItem(TMSTreeNode* /*Node*/) {}
    virtual void SetDropHilite(TMSTreeNode* /*Node*/) {}
    virtual bool EditLabel(TMSTreeNode* /*Node*/) { return false; }
    virtual TRect ItemRect(TMSTreeNode* /*Node*/, bool /*TextOnly*/) { return {}; }

    // Sorting and moving.
    virtual TSortType SortType() const { return stNone; }
    virtual bool HasCompareHandler() const { return false; }
    virtual int CompareNodes(TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t Data);
    virtual bool AlphaSortAll();
    // For the control, after it stored a new SortType: a type that orders by text, or by data
    // while an OnCompare handler is assigned, sorts the whole tree at once.
    void SortTypeChanged();
    virtual int SelectionCount() const { return 0; }
    // While suspended, caret moves fire neither OnChanging nor OnChange (a node's move).
    virtual void SuspendChangeEvents(bool /*Suspend*/) {}
};

class TMSTreeNode {
public:
    explicit TMSTreeNode(TMSTreeNodes& Owner);
    TMSTreeNode(const TMSTreeNode&) = delete;
    TMSTreeNode& operator=(const TMSTreeNode&) = delete;
    virtual ~TMSTreeNode();

    TMSTreeNodes& Owner() const { return *FOwner; }
    TMSTreeViewHost& TreeView() const;

    // Fields.
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    std::int32_t Data() const { return FData; }
    void SetData(std::int32_t Value);
    TItemId ItemId() const { return FItemId; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int Value);
    int OverlayIndex() const { return FOverlayIndex; }
    void SetOverlayIndex(int Value);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int Value);
    bool Deleting() const { return FDeleting; }
    bool InTree() const { return FInTree; }
    long double OrderKey() const {
        long double value = 0;
        std::memcpy(&value, FOrderKey, sizeof FOrderKey);
        return value;
    }
    void SetOrderKey(long double Value) { std::memcpy(FOrderKey, &Value, sizeof FOrderKey); }

    // Navigation (nil where there is no such node).
    TMSTreeNode* Parent() const { return FParent; }
    TMSTreeNode* GetFirstChild() const { return FFirstChild; }
    TMSTreeNode* GetLastChild() const { return FLastChild; }
    TMSTreeNode* GetNextSibling() const { return FNextSibling; }
    TMSTreeNode* GetPrevSibling() const { return FPrevSibling; }
    TMSTreeNode* GetNextChild(const TMSTreeNode* Value) const;
    TMSTreeNode* GetNext() const;
    TMSTreeNode* GetPrev() const;
    TMSTreeNode* GetNextVisible() const;
    TMSTreeNode* GetPrevVisible() const;
    int Level() const;
    int AbsoluteIndex() const;
    int Count() const { return FChildCount; }
    TMSTreeNode* Item(int Index) const;
    int IndexOf(const TMSTreeNode* Value) const;
    bool HasAsParent(const TMSTreeNode* Value) const;
    bool CompareCount(int N) const { return FChildCount == N; }
    int DescendantCount() const;
    bool IsVisible() const;
    TRect DisplayRect(bool TextOnly) const;

    // Row state bits.
    bool Selected() const { return FSelectedBit; }
    void SetSelected(bool Value);
    bool Focused() const { return FFocusedBit; }
    void SetFocused(bool Value);
    bool Cut() const { return FCutBit; }
    void SetCut(bool Value);
    bool DropTarget() const { return FDropHilited; }
    void SetDropTarget(bool Value);
    bool HasChildren() const { return FHasChildren; }
    void SetHasChildren(bool Value);
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value);
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    // Shows the node's children as an expansion does, without asking or telling anyone (no
    // OnExpanding, no OnExpanded): for a caller that has listed the node's children itself. A
    // node without children stays collapsed, as a native tree leaves it.
    void ExpandQuietly();
    bool EditText();
    void Delete();

    // Sorting, moving, copying and the node stream.
    bool AlphaSort();
    bool CustomSort(const TTVSortProc& SortProc, std::intptr_t Data);
    virtual void MoveTo(TMSTreeNode* Destination, TNodeMoveMode Mode);
    virtual void Assign(const TMSTreeNode& Source);
    bool IsEqual(const TMSTreeNode& Node) const;
    void ReadData(std::istream& Stream);
    void WriteData(std::ostream& Stream) const;

private:
    friend class TMSTreeNodes;
    friend class TMSTreeShape;

    void ExpandItem(bool DoExpand, bool Recurse);
    void ExpandOne(bool DoExpand);
    void ReSortAfterChange(bool TextChanged);

    // A large tree holds a hundred thousand nodes: the fields are ordered so that no padding is
    // left between them, the links that walks follow come first.
    TMSTreeNode* FParent = nullptr;
    TMSTreeNode* FFirstChild = nullptr;
    TMSTreeNode* FLastChild = nullptr;
    TMSTreeNode* FPrevSibling = nullptr;
    TMSTreeNode* FNextSibling = nullptr;
    TMSTreeNodes* FOwner;
    std::string FText;
    std::int32_t FData = 0;
    TItemId FItemId = 0;
    int FImageIndex = 0;
    int FSelectedIndex = 0;
    int FOverlayIndex = -1;
    int FStateIndex = -1;
    int FChildCount = 0;
    bool FDeleting = false;
    bool FInTree = false;
    // Row state bits, as a native tree control would keep them.
    bool FSelectedBit = false;
    bool FFocusedBit = false;
    bool FCutBit = false;
    bool FDropHilited = false;
    bool FExpanded = false;
    bool FHasChildren = false;
    // The bytes of the long double that carry its value (ten of the x87 format's sixteen): a
    // long double member would align the node to 16 bytes and pad it by 14.
    static constexpr std::size_t OrderKeyBytes =
        std::numeric_limits<long double>::digits == 64 ? 10 : sizeof(long double);
    unsigned char FOrderKey[OrderKeyBytes];
};

class TMSTreeNodes {
public:
    // Host: the control that shows the nodes, or nil for a collection without one.
    explicit TMSTreeNodes(TMSTreeViewHost* Host = nullptr);
    TMSTreeNodes(const TMSTreeNodes&) = delete;
    TMSTreeNodes& operator=(const TMSTreeNodes&) = delete;
    virtual ~TMSTreeNodes();

    TMSTreeViewHost& Host() const { return *FHost; }
    bool HasView() const { return FHost != &DefaultHost(); }
    int UpdateCount() const { return FUpdateCount; }

    int Count() const { return static_cast<int>(FNodes.Size()); }
    TMSTreeNode* Item(int Index) const;
    TMSTreeNode* operator[](int Index) const { return Item(Index); }
    TMSTreeNode* GetFirstNode() const { return FFirstRoot; }
    TMSTreeNode* GetNode(TItemId ItemId) const;

    TMSTreeNode* Add(TMSTreeNode* Sibling, const std::string& S);
    TMSTreeNode* AddObject(TMSTreeNode* Sibling, const std::string& S, std::int32_t Data);
    TMSTreeNode* AddChild(TMSTreeNode* Parent, const std::string& S);
    TMSTreeNode* AddChildObject(TMSTreeNode* Parent, const std::string& S, std::int32_t Data);
    // Behind the four add operations; Sibling is the node to insert after for ipAfter.
    TMSTreeNode* InternalAddObject(TMSTreeNode* Parent, const std::string& S, std::int32_t Data,
                                   TNodeInsertPos Pos, TMSTreeNode* Sibling = nullptr);
    void Delete(TMSTreeNode* Node);
    void Clear();
    void BeginUpdate();
    void EndUpdate();

    // Order keys (strictly increasing in document order).
    void RenumberOrderKeys(TMSTreeNode* From);
    void Repaint(TMSTreeNode* Node);

    // Sorts Parent's children (nil: the top level) one level deep; SortAll sorts every level.
    void SortChildren(TMSTreeNode* Parent, const TTVSortProc& SortProc, std::intptr_t Data);
    bool SortAll(const TTVSortProc& SortProc, std::intptr_t Data);

    // Copying and the node stream.
    void Assign(const TMSTreeNodes& Source);
    void ReadData(std::istream& Stream);
    void WriteData(std::ostream& Stream) const;

private:
    friend class TMSTreeNode;
    friend class TMSTreeShape;

    static TMSTreeViewHost& DefaultHost();
    void AssignOrderKey(TMSTreeNode* Node, const TMSTreeNode* Next);
    TItemId Adopt(std::unique_ptr<TMSTreeNode> Node);
    std::unique_ptr<TMSTreeNode> Release(TMSTreeNode* Node);
    static void DestroyNode(TMSTreeNode* Node);
    std::unique_ptr<TMSTreeNode> DestroySteps(TMSTreeNode* Node);
    std::unique_ptr<TMSTreeNode> RemoveItems(TMSTreeNode* Top, bool Notify);
    void InvalidateIndexCache() const {
        FCacheNode = nullptr;
        FDocLast = nullptr;
    }

    TMSTreeViewHost* FHost;
    int FUpdateCount = 0;
    TMSTreeNode* FFirstRoot = nullptr;
    TMSTreeNode* FLastRoot = nullptr;
    TItemId FLastItemId = 0;
    // The collection owns every node that has a native item, found by that item.
    TMSTreeNodeTable FNodes;
    // Last position looked up by index, so that walks by index are linear.
    mutable const TMSTreeNode* FCacheNode = nullptr;
    mutable int FCacheIndex = 0;
    // The last node in document order, while known.
    mutable TMSTreeNode* FDocLast = nullptr;
};

// Low-level shape operations shared by adding, deleting, moving and sorting: they link and
// unlink nodes without any event, key or report.
class TMSTreeShape {
public:
    // Links Node under Parent (nil: top level) first, last, or after Sibling.
    static void Link(TMSTreeNodes& Items, TMSTreeNode* Node, TMSTreeNode* Parent,
                     TNodeInsertPos Pos, TMSTreeNode* Sibling);
    static void Unlink(TMSTreeNodes& Items, TMSTreeNode* Node);
    // The child list of Parent (nil: top level) in the given order.
    static void Reorder(TMSTreeNodes& Items, TMSTreeNode* Parent, TMSTreeNode* const* Children,
                        int Count);
    static std::unique_ptr<TMSTreeNode> ReleaseItem(TMSTreeNodes& Items, TMSTreeNode* Node) {
        return Items.Release(Node);
    }
    static TItemId AdoptItem(TMSTreeNodes& Items, std::unique_ptr<TMSTreeNode> Node) {
        return Items.Adopt(std::move(Node));
    }
    // The row bits that the control itself sets as a native tree would (caret and selection
    // highlight, focus mark, drop highlight, expansion by the user): no event, no repaint.
    static void SetSelectedBit(TMSTreeNode* Node, bool Value) { Node->FSelectedBit = Value; }
    static void SetFocusedBit(TMSTreeNode* Node, bool Value) { Node->FFocusedBit = Value; }
    static void SetDropHiliteBit(TMSTreeNode* Node, bool Value) { Node->FDropHilited = Value; }
    static void SetExpandedBit(TMSTreeNode* Node, bool Value) { Node->FExpanded = Value; }
};

// Suspends redrawing of Items for as long as it lives, also when the work fails half-way.
class TUpdateScope {
public:
    explicit TUpdateScope(TMSTreeNodes& Items) : FItems(Items) { FItems.BeginUpdate(); }
    ~TUpdateScope() { FItems.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TMSTreeNodes& FItems;
};
