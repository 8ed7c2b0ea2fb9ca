// What a screen reader learns of the tree: one child per row that can be scrolled to (every node
// whose parents are all expanded), with its text, a description the owner supplies (a link's
// verdict in words), whether it is expanded, selected or the caret. The caret's text is also
// the tree's value.
#include "treeview/MSTreeViewPrivate.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>
#include <unordered_map>
#include <vector>

namespace {

// Answers a screen reader's questions about the tree from a cached list of its visible rows. Qt
// obtains the tree's interface through the factory, and `child()` then makes one row interface per
// node on first request and registers it with Qt. A row stores no position: each question goes
// back through the tree's interface, which looks the node up in an index. That index is rebuilt
// when the view's shape generation has moved on, and rows whose nodes dropped out are deleted in
// the same pass.
class TMSTreeViewAccessible;

// One row. It keeps its node only as a name to look up among the tree's current rows, so a
// node deleted since is never touched: the row then reports itself invalid.
class TMSTreeRowAccessible : public QAccessibleInterface {
public:
    TMSTreeRowAccessible(TMSTreeView* View, TMSTreeNode* Node) : FView(View), FNode(Node) {}

    // Validity is looked up afresh on each call, so a row turns invalid when a parent collapses as
    // well as when its node is deleted.
    bool isValid() const override { return Row() >= 0; }
    // Rows have no QObject of their own; `indexOfChild()` relies on this null to recognise them.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FView ? FView->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return FView ? QAccessible::queryAccessibleInterface(FView.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QString text(QAccessible::Text Kind) const override {
        const TMSTreeNode* node = LiveNode();
        if (!node)
            return {};
        switch (Kind) {
        case QAccessible::Name:
            return QString::fromStdString(node->Text());
        case QAccessible::Description:
            return FView->OnGetAccessibleDescription ? FView->OnGetAccessibleDescription(node)
                                                     : QString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const TMSTreeNode* node = LiveNode();
        if (!node)
            return {};
        const TRect r = node->DisplayRect(false);
        const QRect local(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        // The node's rectangle is in viewport coordinates while Qt expects screen coordinates, so
        // the corner is mapped and the size kept.
        return QRect(FView->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const TMSTreeNode* node = LiveNode();
        if (!node) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.multiSelectable = FView->MultiSelect();
        state.extSelectable = FView->MultiSelect();
        state.selected = node->Selected();
        state.focusable = true;
        state.focused = node == FView->Selected() && FView->hasFocus();
        // A leaf reports none of these three states; a node with children is expandable and
        // exactly one of expanded or collapsed.
        state.expandable = node->HasChildren();
        state.expanded = node->HasChildren() && node->Expanded();
        state.collapsed = node->HasChildren() && !node->Expanded();
        const TRect r = node->DisplayRect(false);
        // A row partly in view still counts as on screen. In a viewport 100 high, a row from 90 to
        // 108 is on screen, but rows from 100 to 118 or from -18 to 0 are not.
        state.offscreen = r.Bottom <= 0 || r.Top >= FView->viewport()->height();
        return state;
    }

    TMSTreeNode* Node() const { return FNode; }

private:
    int Row() const;
    // Looks the pointer up before anyone dereferences it; the other methods must reach the node
    // through here, not through FNode.
    const TMSTreeNode* LiveNode() const { return Row() >= 0 ? FNode : nullptr; }

    // Becomes null when the view is destroyed, after which `Row()` gives -1.
    QPointer<TMSTreeView> FView;
    TMSTreeNode* FNode;
};

// The tree, whose children are its rows.
class TMSTreeViewAccessible : public QAccessibleWidget {
public:
    explicit TMSTreeViewAccessible(TMSTreeView* View)
        : QAccessibleWidget(View, QAccessible::Tree) {}
    // The rows were registered by `child()`, so Qt keeps them until they are deleted by their ids
    // here.
    ~TMSTreeViewAccessible() override {
        for (const auto& [node, id] : FIds)
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text Kind) const override {
        if (Kind == QAccessible::Value) {
            const TMSTreeNode* node = View()->Selected();
            return node ? QString::fromStdString(node->Text()) : QString();
        }
        return QAccessibleWidget::text(Kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = View()->MultiSelect();
        state.extSelectable = View()->MultiSelect();
        return state;
    }

    int childCount() const override { return static_cast<int>(Rows().size()); }

    // An index outside the rows gives null, which lets callers pass the -1 of `RowOf()` straight
    // in. The same node gets the same interface for as long as it stays among the rows, even when
    // its position changes.
    QAccessibleInterface* child(int Index) const override {
        const auto& rows = Rows();
        if (Index < 0 || Index >= static_cast<int>(rows.size()))
            return nullptr;
        TMSTreeNode* node = rows[static_cast<std::size_t>(Index)];
        auto it = FIds.find(node);
        if (it == FIds.end()) {
            auto* row = new TMSTreeRowAccessible(View(), node);
            it = FIds.emplace(node, QAccessible::registerAccessibleInterface(row)).first;
        }
        return QAccessible::accessibleInterface(it->second);
    }

    int indexOfChild(const QAccessibleInterface* Child) const override {
        // These checks must precede the cast below, since Qt may pass any interface: a row is a
        // TreeItem without an object.
        if (!Child || Child->role() != QAccessible::TreeItem || Child->object())
            return -1;
        return RowOf(static_cast<const TMSTreeRowAccessible*>(Child)->Node());
    }

    QAccessibleInterface* childAt(int X, int Y) const override {
        const QPoint at = View()->viewport()->mapFromGlobal(QPoint(X, Y));
        TMSTreeNode* node = View()->GetNodeAt(at.x(), at.y());
        return node ? child(RowOf(node)) : nullptr;
    }

    // Null without keyboard focus, without a caret, or when the caret is not among the rows.
    QAccessibleInterface* focusChild() const override {
        TMSTreeNode* caret = View()->Selected();
        return caret && View()->hasFocus() ? child(RowOf(caret)) : nullptr;
    }

    // Compares addresses only and never reads the node, so it accepts a pointer to a deleted one.
    // Gives -1 for a node that is not in a row.
    int RowOf(const TMSTreeNode* Node) const {
        const auto& index = RowIndex();
        const auto it = index.find(Node);
        return it == index.end() ? -1 : it->second;
    }

private:
    TMSTreeView* View() const { return static_cast<TMSTreeView*>(widget()); }

    // The rows as they are now, rebuilt after each change of the tree's shape. Row interfaces
    // of nodes that left the rows are dropped then, before their nodes can be reused.
    void Refresh() const {
        // The flag forces the first build, when the view's generation may still be 0 and equal to
        // the initial FGeneration.
        if (FRowsValid && FGeneration == View()->ShapeGeneration())
            return;
        FGeneration = View()->ShapeGeneration();
        FRowsValid = true;
        FRows.clear();
        FIndex.clear();
        for (TMSTreeNode* node = View()->Items().GetFirstNode(); node;
             node = node->GetNextVisible()) {
            // The size before the push is the node's position: the first node gets 0, the next 1.
            FIndex.emplace(node, static_cast<int>(FRows.size()));
            FRows.push_back(node);
        }
        for (auto it = FIds.begin(); it != FIds.end();) {
            if (FIndex.count(it->first) == 0) {
                QAccessible::deleteAccessibleInterface(it->second);
                // Erasing invalidates the iterator, so the loop continues from the one `erase()`
                // returns.
                it = FIds.erase(it);
            } else {
                ++it;
            }
        }
    }
    const std::vector<TMSTreeNode*>& Rows() const {
        Refresh();
        return FRows;
    }
    const std::unordered_map<const TMSTreeNode*, int>& RowIndex() const {
        Refresh();
        return FIndex;
    }

    // The cache is mutable because Qt's queries are const, yet any of them may trigger a rebuild.
    mutable bool FRowsValid = false;
    mutable std::uint64_t FGeneration = 0;
    mutable std::vector<TMSTreeNode*> FRows;
    mutable std::unordered_map<const TMSTreeNode*, int> FIndex;
    // Ids of the row interfaces made so far; a row nobody asked for has no entry.
    mutable std::unordered_map<TMSTreeNode*, QAccessible::Id> FIds;
};

int TMSTreeRowAccessible::Row() const {
    if (!FView)
        return -1;
    // The cast holds because the factory below makes this type for every TMSTreeView.
    auto* tree =
        static_cast<TMSTreeViewAccessible*>(QAccessible::queryAccessibleInterface(FView.data()));
    return tree ? tree->RowOf(FNode) : -1;
}

// Null for other classes lets Qt go on to its other factories.
QAccessibleInterface* TreeViewAccessibleFactory(const QString&, QObject* Object) {
    if (auto* view = qobject_cast<TMSTreeView*>(Object))
        return new TMSTreeViewAccessible(view);
    return nullptr;
}

} // namespace

void mstreeview::InstallAccessibility() {
    // A static local is initialised once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(TreeViewAccessibleFactory);
        return true;
    }();
    (void)installed;
}

// Gives -1 both when the view has no accessible interface and when the node is not in a row.
int mstreeview::AccessibleRowOf(TMSTreeView* View, const TMSTreeNode* Node) {
    auto* tree = static_cast<TMSTreeViewAccessible*>(QAccessible::queryAccessibleInterface(View));
    return tree ? tree->RowOf(Node) : -1;
}
