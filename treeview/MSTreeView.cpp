#include "treeview/MSTreeView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace {

// A row's text is shown through a buffer of this size, as the native control asks for it.
constexpr std::size_t kTextBufferSize = 260;
// Space around a label's text inside its highlight.
constexpr int kLabelPadding = 2;
// Space left of the first indent column.
constexpr int kLeftMargin = 2;
// Characters a tooltip may carry.
constexpr int kMaxTipLength = 79;

TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton) {
    TShiftState shift = 0;
    if (Modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (Modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (Modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (Buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (Buttons & Qt::RightButton)
        shift |= ssRight;
    if (Buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

bool MouseButtonOf(Qt::MouseButton Button, TMouseButton& Result) {
    switch (Button) {
    case Qt::LeftButton: Result = mbLeft; return true;
    case Qt::RightButton: Result = mbRight; return true;
    case Qt::MiddleButton: Result = mbMiddle; return true;
    default: return false;
    }
}

// The node that follows Node's whole subtree in document order, or nil.
TMSTreeNode* AfterSubtree(TMSTreeNode* Node) {
    while (Node && !Node->GetNextSibling())
        Node = Node->Parent();
    return Node ? Node->GetNextSibling() : nullptr;
}

// The outermost collapsed ancestor of Node, or nil when all its ancestors are expanded.
TMSTreeNode* HiddenUnder(TMSTreeNode* Node) {
    TMSTreeNode* hidden = nullptr;
    for (TMSTreeNode* node = Node ? Node->Parent() : nullptr; node; node = node->Parent())
        if (!node->Expanded())
            hidden = node;
    return hidden;
}

// Screen readers learn the caret's text as the tree's value.
class TMSTreeViewAccessible : public QAccessibleWidget {
public:
    explicit TMSTreeViewAccessible(QWidget* Widget) : QAccessibleWidget(Widget, QAccessible::Tree) {}
    QString text(QAccessible::Text Kind) const override {
        if (Kind == QAccessible::Value) {
            const auto* view = static_cast<TMSCustomTreeView*>(widget());
            const TMSTreeNode* node = view->Selected();
            return node ? QString::fromStdString(node->Text()) : QString();
        }
        return QAccessibleWidget::text(Kind);
    }
};

QAccessibleInterface* TreeViewAccessibleFactory(const QString&, QObject* Object) {
    if (auto* view = qobject_cast<TMSCustomTreeView*>(Object))
        return new TMSTreeViewAccessible(view);
    return nullptr;
}

} // namespace

// Where the parts of one row lie, in viewport coordinates.
struct TMSCustomTreeView::TRowGeometry {
    QRect Row;
    QRect Button;
    QRect State;
    QRect Icon;
    QRect Label;
    int Column = -1; // the indent column holding the row's button and line joint
};

// A press that the control holds until its release or the start of a drag, as a native tree
// tracks the pointer before it decides between a click and a drag.
struct TMSCustomTreeView::TPendingPress {
    Qt::MouseButton Button = Qt::NoButton;
    QPoint Pos;
    TShiftState Shift = 0;
    TMSTreeNode* Node = nullptr;
    bool Tracking = false;
    bool WasCaret = false;
    bool OnLabel = false;
    bool Double = false;
};

// Keeps a node reference that an event handler may invalidate by deleting the node: the
// control's deletion report clears it.
class TMSCustomTreeView::TNodeGuard {
public:
    TNodeGuard(TMSCustomTreeView& View, TMSTreeNode* Value) : FView(View), Node(Value) {
        FView.FGuards.push_back(&Node);
    }
    ~TNodeGuard() {
        auto& guards = FView.FGuards;
        guards.erase(std::find(guards.begin(), guards.end(), &Node));
    }
    TNodeGuard(const TNodeGuard&) = delete;
    TNodeGuard& operator=(const TNodeGuard&) = delete;

private:
    TMSCustomTreeView& FView;

public:
    TMSTreeNode* Node;
};

// ---------------------------------------------------------------------------------------------
// Creation and destruction

TMSCustomTreeView::TMSCustomTreeView(QWidget* Parent) : QAbstractScrollArea(Parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(TreeViewAccessibleFactory);
        return true;
    }();
    (void)accessible;

    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    setAccessibleName(QStringLiteral("Tree"));

    FEditTimer = new QTimer(this);
    FEditTimer->setSingleShot(true);
    connect(FEditTimer, &QTimer::timeout, this, [this] {
        TMSTreeNode* node = FEditTimerNode;
        FEditTimerNode = nullptr;
        if (node && node == FCaret && !FReadOnly && !FDragging && !FEditor)
            EditLabel(node);
    });
    FAutoScroll = new QTimer(this);
    FAutoScroll->setInterval(50);
    connect(FAutoScroll, &QTimer::timeout, this, [this] { AutoScrollTick(); });
    ApplyFrame();
}

TMSCustomTreeView::~TMSCustomTreeView() {
    // The window that handles the caret's events is being torn down around us: the caret's
    // leaving reaches no handler, but every node is still reported before it goes.
    ++FChangeSuspended;
    if (FEditor)
        EndEdit(false);
    FItems.Clear();
}

std::unique_ptr<TMSTreeNode> TMSCustomTreeView::CreateNode(TMSTreeNodes& Owner) {
    return std::make_unique<TMSTreeNode>(Owner);
}

QSize TMSCustomTreeView::sizeHint() const { return {121, 97}; }

// ---------------------------------------------------------------------------------------------
// Notifications to the program

bool TMSCustomTreeView::CanEdit(TMSTreeNode* Node) {
    bool allow = true;
    if (OnEditing)
        OnEditing(this, Node, allow);
    return allow;
}

void TMSCustomTreeView::Edit(TMSTreeNode* Node, const std::string* Text) {
    // A cancelled edit carries no text and changes nothing.
    if (!Text || !Node)
        return;
    std::string s = *Text;
    TNodeGuard guard(*this, Node);
    if (OnEdited)
        OnEdited(this, Node, s);
    if (guard.Node)
        guard.Node->SetText(s);
}

bool TMSCustomTreeView::CanChange(TMSTreeNode* Node) {
    bool allow = true;
    if (OnChanging)
        OnChanging(this, Node, allow);
    return allow;
}

void TMSCustomTreeView::Change(TMSTreeNode* Node) {
    if (OnChange)
        OnChange(this, Node);
}

bool TMSCustomTreeView::CanExpand(TMSTreeNode* Node) {
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, Node, allow);
    return allow;
}

bool TMSCustomTreeView::CanCollapse(TMSTreeNode* Node) {
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, Node, allow);
    return allow;
}

void TMSCustomTreeView::Expand(TMSTreeNode* Node) {
    if (OnExpanded)
        OnExpanded(this, Node);
}

void TMSCustomTreeView::Collapse(TMSTreeNode* Node) {
    if (OnCollapsed)
        OnCollapsed(this, Node);
}

int TMSCustomTreeView::CompareNodes(TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t Data) {
    if (!OnCompare)
        return TMSTreeViewHost::CompareNodes(Node1, Node2, Data);
    int compare = 0;
    OnCompare(this, Node1, Node2, Data, compare);
    return compare;
}

// ---------------------------------------------------------------------------------------------
// What the nodes tell the control

void TMSCustomTreeView::ClearClickFlags() {
    FSelection.ClickToggle = false;
    FSelection.ClickRange = false;
}

void TMSCustomTreeView::SetNodeDeleting(bool Value) { FSelection.NodeDeleting = Value; }

void TMSCustomTreeView::NodeDestroying(TMSTreeNode* Node) {
    if (FLastDropTarget == Node)
        FLastDropTarget = nullptr;
}

void TMSCustomTreeView::Deletion(TMSTreeNodes& Sender, TMSTreeNode* Node) {
    ForgetNode(Node);
    if (OnDeletion)
        OnDeletion(&Sender, Node);
}

void TMSCustomTreeView::ForgetNode(TMSTreeNode* Node) {
    FRowsValid = false;
    // A deleted node leaves the list whether or not MultiSelect is on, so that the list never
    // holds a node that is gone.
    FSelection.Forget(Node);
    if (FCaret == Node)
        FCaret = nullptr;
    if (FTopNode == Node)
        FTopNode = nullptr;
    if (FDropHilite == Node)
        FDropHilite = nullptr;
    if (FLastDropTarget == Node)
        FLastDropTarget = nullptr;
    if (FRightClickNode == Node)
        FRightClickNode = nullptr;
    if (FDragNode == Node)
        FDragNode = nullptr;
    if (FPress && FPress->Node == Node)
        FPress->Node = nullptr;
    if (FEditTimerNode == Node)
        FEditTimerNode = nullptr;
    if (FEditNode == Node) {
        FEditNode = nullptr;
        EndEdit(false);
    }
    for (TMSTreeNode** slot : FGuards)
        if (*slot == Node)
            *slot = nullptr;
}

void TMSCustomTreeView::ItemsRemoving(TMSTreeNode* Node) {
    // Node's subtree (all nodes when nil) is about to leave, still whole: move what points
    // into it elsewhere first, as a native tree does before it deletes items.
    FRowsValid = false;
    const auto inside = [Node](const TMSTreeNode* n) {
        return n && (!Node || n == Node || n->HasAsParent(Node));
    };
    if (inside(FEditNode))
        EndEdit(false);
    if (inside(FDropHilite))
        SetDropHilite(nullptr);
    if (inside(FTopNode)) {
        TMSTreeNode* after = Node ? AfterSubtree(Node) : nullptr;
        FTopNode = after ? after : (Node ? Node->GetPrevVisible() : nullptr);
        // A node after the subtree is visible when the top row was; otherwise climb.
        if (TMSTreeNode* hidden = HiddenUnder(FTopNode))
            FTopNode = hidden;
    }
    if (inside(FCaret)) {
        TMSTreeNode* next = nullptr;
        if (Node) {
            next = Node->GetNextSibling();
            if (!next)
                next = Node->GetPrevSibling();
            if (!next)
                next = Node->Parent();
        }
        const bool deleting = FSelection.NodeDeleting;
        FSelection.NodeDeleting = deleting || Node != nullptr;
        // The caret cannot stay on a node that is going away, refused or not.
        MoveCaret(next, true);
        FSelection.NodeDeleting = deleting;
    }
}

void TMSCustomTreeView::ShapeChanged() {
    FRowsValid = false;
    // A collapse that hid the caret moves it to the collapsed node, as a native tree does.
    if (FCaret && FChangeSuspended == 0 && !FSelection.NodeDeleting && FCaret->ItemId() != 0 &&
        HiddenUnder(FCaret))
        CaretOffHidden();
    ScheduleScrollBars();
    viewport()->update();
}

void TMSCustomTreeView::ItemChanged(TMSTreeNode* Node) {
    if (!FRowsValid || !Node) {
        viewport()->update();
        return;
    }
    const int h = RowHeight();
    const int last = std::min<int>(static_cast<int>(FRows.size()), FTopRow + PageRows() + 1);
    for (int row = FTopRow; row < last; ++row)
        if (FRows[static_cast<std::size_t>(row)] == Node) {
            viewport()->update(0, (row - FTopRow) * h, viewport()->width(), h);
            return;
        }
}

void TMSCustomTreeView::SetRedraw(bool Value) {
    viewport()->setUpdatesEnabled(Value);
    if (Value) {
        ScheduleScrollBars();
        viewport()->update();
    }
}

void TMSCustomTreeView::SelectItem(TMSTreeNode* Node) { MoveCaret(Node); }

void TMSCustomTreeView::SetDropHilite(TMSTreeNode* Node) {
    if (Node == FDropHilite)
        return;
    if (TMSTreeNode* old = FDropHilite) {
        TMSTreeShape::SetDropHiliteBit(old, false);
        ItemChanged(old);
    }
    FDropHilite = Node;
    if (Node) {
        TMSTreeShape::SetDropHiliteBit(Node, true);
        ItemChanged(Node);
    }
}

TRect TMSCustomTreeView::ItemRect(TMSTreeNode* Node, bool TextOnly) {
    const int row = RowOf(Node);
    if (row < 0)
        return {};
    const TRowGeometry g = Geometry(Node, row);
    const QRect r = TextOnly ? g.Label : g.Row;
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

bool TMSCustomTreeView::AlphaSortAll() { return AlphaSort(); }

void TMSCustomTreeView::SuspendChangeEvents(bool Suspend) {
    FChangeSuspended += Suspend ? 1 : -1;
}

// ---------------------------------------------------------------------------------------------
// View operations

TMSTreeNode* TMSCustomTreeView::Selected() const {
    if (FRightClickSelect && FRightClickNode)
        return FRightClickNode;
    return FCaret;
}

void TMSCustomTreeView::SetSelected(TMSTreeNode* Value) {
    if (Value)
        Value->SetSelected(true);
    else
        MoveCaret(nullptr);
}

TMSTreeNode* TMSCustomTreeView::TopItem() {
    Rows();
    return FTopNode;
}

void TMSCustomTreeView::SetTopItem(TMSTreeNode* Value) {
    if (!Value || !Value->IsVisible())
        return;
    const int row = RowOf(Value);
    if (row >= 0)
        ScrollToRow(row);
}

TMSTreeNode* TMSCustomTreeView::DropTarget() const {
    return FDropHilite ? FDropHilite : FLastDropTarget;
}

void TMSCustomTreeView::SetDropTarget(TMSTreeNode* Value) {
    if (Value)
        Value->SetDropTarget(true);
    else
        SetDropHilite(nullptr);
}

TMSTreeNode* TMSCustomTreeView::GetNodeAt(int X, int Y) {
    if (X < 0 || Y < 0 || X >= viewport()->width())
        return nullptr;
    return RowAt(Y);
}

TRect TMSCustomTreeView::ExpandButtonRect(TMSTreeNode* Node) {
    const int row = RowOf(Node);
    if (row < 0)
        return {};
    const QRect r = Geometry(Node, row).Button;
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void TMSCustomTreeView::FullExpand() {
    for (TMSTreeNode* node = FItems.GetFirstNode(); node; node = node->GetNextSibling())
        node->Expand(true);
}

bool TMSCustomTreeView::AlphaSort() { return CustomSort(nullptr, 0); }

bool TMSCustomTreeView::CustomSort(const TTVSortProc& SortProc, std::intptr_t Data) {
    return FItems.SortAll(SortProc, Data);
}

void TMSCustomTreeView::SetSortType(TSortType Value) {
    if (Value == FSortType)
        return;
    FSortType = Value;
    SortTypeChanged();
}

void TMSCustomTreeView::SetSelectedState(TMSTreeNode* Node, bool Value) {
    TMSTreeSelection::SetSelectedState(Node, Value);
}

void TMSCustomTreeView::SetFocusedState(TMSTreeNode* Node, bool Value) {
    TMSTreeSelection::SetFocusedState(Node, Value);
}

QMenu* TMSCustomTreeView::PopupMenu() const { return FPopupMenu; }

void TMSCustomTreeView::SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }

bool TMSCustomTreeView::IsEditing() const { return FEditor != nullptr; }

// ---------------------------------------------------------------------------------------------
// Look. Qt never re-creates the control's window: a change of border, colour or 3-D look is
// made on the living widget, so the nodes, the top row, the caret and the indent stay as they
// are, with the same node objects.

void TMSCustomTreeView::SetIndent(int Value) {
    Value = std::max(Value, 0);
    if (Value == FIndent)
        return;
    FIndent = Value;
    FMaxRowWidth = 0;
    ShapeChanged();
}

void TMSCustomTreeView::SetImages(TImageList* Value) {
    if (FImages)
        disconnect(FImages, nullptr, this, nullptr);
    FImages = Value;
    if (Value) {
        connect(Value, &TImageList::Changed, this, [this] { ShapeChanged(); });
        connect(Value, &QObject::destroyed, this, [this] { ShapeChanged(); });
    }
    ShapeChanged();
}

void TMSCustomTreeView::SetStateImages(TImageList* Value) {
    if (FStateImages)
        disconnect(FStateImages, nullptr, this, nullptr);
    FStateImages = Value;
    if (Value) {
        connect(Value, &TImageList::Changed, this, [this] { ShapeChanged(); });
        connect(Value, &QObject::destroyed, this, [this] { ShapeChanged(); });
    }
    ShapeChanged();
}

void TMSCustomTreeView::SetShowLines(bool Value) {
    FShowLines = Value;
    viewport()->update();
}

void TMSCustomTreeView::SetShowRoot(bool Value) {
    FShowRoot = Value;
    ShapeChanged();
}

void TMSCustomTreeView::SetShowButtons(bool Value) {
    FShowButtons = Value;
    viewport()->update();
}

void TMSCustomTreeView::SetHideSelection(bool Value) {
    FHideSelection = Value;
    viewport()->update();
}

void TMSCustomTreeView::SetBorderStyle(TBorderStyle Value) {
    FBorderStyle = Value;
    ApplyFrame();
}

void TMSCustomTreeView::SetColor(const TColor& Value) {
    FColor = Value;
    QPalette pal = palette();
    pal.setColor(QPalette::Base,
                 Value.isValid() ? Value : QApplication::palette(this).color(QPalette::Base));
    setPalette(pal);
    viewport()->update();
}

void TMSCustomTreeView::SetCtl3D(bool Value) {
    FCtl3D = Value;
    ApplyFrame();
}

void TMSCustomTreeView::ApplyFrame() {
    if (FBorderStyle == bsNone) {
        setFrameStyle(QFrame::NoFrame);
    } else if (FCtl3D) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
}

int TMSCustomTreeView::RowHeight() const {
    const int text = fontMetrics().height() + 4;
    const int image = FImages ? FImages->Height() + 2 : 0;
    const int state = FStateImages ? FStateImages->Height() + 2 : 0;
    return std::max({text, image, state, 8});
}

int TMSCustomTreeView::VisibleRowCount() { return PageRows(); }

int TMSCustomTreeView::PageRows() const {
    return std::max(1, viewport()->height() / RowHeight());
}

QString TMSCustomTreeView::DisplayText(const TMSTreeNode* Node) const {
    const std::string& text = Node->Text();
    if (text.size() < kTextBufferSize)
        return QString::fromStdString(text);
    // Cut to the buffer, at a character boundary.
    std::size_t cut = kTextBufferSize - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(cut));
}

bool TMSCustomTreeView::ShowsHighlight() const {
    return !FHideSelection || hasFocus() || (FEditor && FEditor->hasFocus()) || FDragging;
}

// ---------------------------------------------------------------------------------------------
// Rows and scrolling

const std::vector<TMSTreeNode*>& TMSCustomTreeView::Rows() {
    if (FRowsValid)
        return FRows;
    FRows.clear();
    TMSTreeNode* node = FItems.GetFirstNode();
    while (node) {
        FRows.push_back(node);
        if (node->Expanded() && node->GetFirstChild()) {
            node = node->GetFirstChild();
            continue;
        }
        node = AfterSubtree(node);
    }
    FRowsValid = true;
    // The top row stays on its node; a node that went out of sight gives way to its ancestor.
    TMSTreeNode* top = FTopNode;
    if (TMSTreeNode* hidden = HiddenUnder(top))
        top = hidden;
    FTopRow = 0;
    if (top) {
        const auto found = std::find(FRows.begin(), FRows.end(), top);
        if (found != FRows.end())
            FTopRow = static_cast<int>(found - FRows.begin());
    }
    FTopNode = FRows.empty() ? nullptr : FRows[static_cast<std::size_t>(FTopRow)];
    return FRows;
}

int TMSCustomTreeView::RowOf(TMSTreeNode* Node) {
    if (!Node)
        return -1;
    const auto& rows = Rows();
    const auto found = std::find(rows.begin(), rows.end(), Node);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

TMSTreeNode* TMSCustomTreeView::RowAt(int Y) {
    const auto& rows = Rows();
    if (Y < 0)
        return nullptr;
    const std::size_t row = static_cast<std::size_t>(FTopRow + Y / RowHeight());
    return row < rows.size() ? rows[row] : nullptr;
}

int TMSCustomTreeView::TopRow() {
    Rows();
    return FTopRow;
}

TMSCustomTreeView::TRowGeometry TMSCustomTreeView::Geometry(TMSTreeNode* Node, int Row) const {
    TRowGeometry g;
    const int h = RowHeight();
    const int top = (Row - FTopRow) * h;
    g.Row = QRect(0, top, viewport()->width(), h);
    const int x0 = kLeftMargin - horizontalScrollBar()->value();
    const int columns = Node->Level() + (FShowRoot ? 1 : 0);
    g.Column = columns - 1;
    if (columns > 0)
        g.Button = QRect(x0 + (columns - 1) * FIndent, top, FIndent, h);
    int x = x0 + columns * FIndent;
    if (FStateImages && Node->StateIndex() > 0) {
        g.State = QRect(x, top + (h - FStateImages->Height()) / 2, FStateImages->Width(),
                        FStateImages->Height());
        x += FStateImages->Width();
    }
    if (FImages) {
        g.Icon = QRect(x, top + (h - FImages->Height()) / 2, FImages->Width(), FImages->Height());
        x += FImages->Width() + 1;
    }
    const int textWidth = fontMetrics().horizontalAdvance(DisplayText(Node));
    g.Label = QRect(x, top + 1, textWidth + 2 * kLabelPadding, h - 2);
    return g;
}

void TMSCustomTreeView::ScheduleScrollBars() {
    if (FScrollBarsPending)
        return;
    FScrollBarsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FScrollBarsPending)
                UpdateScrollBars();
        },
        Qt::QueuedConnection);
}

void TMSCustomTreeView::UpdateScrollBars() {
    if (FSettingScrollBars)
        return;
    FScrollBarsPending = false;
    const QSize before = viewport()->size();
    const auto& rows = Rows();
    const int page = PageRows();
    const int count = static_cast<int>(rows.size());
    const int maxTop = std::max(0, count - page);
    FSettingScrollBars = true;
    if (FTopRow > maxTop) {
        FTopRow = maxTop;
        FTopNode = count > 0 ? rows[static_cast<std::size_t>(FTopRow)] : nullptr;
    }
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, maxTop);
    vertical->setPageStep(page);
    vertical->setValue(FTopRow);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, FMaxRowWidth - viewport()->width()));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(RowHeight());
    FSettingScrollBars = false;
    // Showing or hiding a scroll bar changes the room for rows.
    if (viewport()->size() != before)
        UpdateScrollBars();
    viewport()->update();
}

void TMSCustomTreeView::scrollContentsBy(int, int) {
    if (!FSettingScrollBars) {
        const auto& rows = Rows();
        const int value = verticalScrollBar()->value();
        if (value != FTopRow && value >= 0 && value < static_cast<int>(rows.size())) {
            FTopRow = value;
            FTopNode = rows[static_cast<std::size_t>(value)];
        }
    }
    if (FEditor)
        PlaceEditor();
    viewport()->update();
}

void TMSCustomTreeView::ScrollToRow(int Row) {
    const auto& rows = Rows();
    const int count = static_cast<int>(rows.size());
    const int maxTop = std::max(0, count - PageRows());
    FTopRow = std::clamp(Row, 0, maxTop);
    FTopNode = count > 0 ? rows[static_cast<std::size_t>(FTopRow)] : nullptr;
    UpdateScrollBars();
    if (FEditor)
        PlaceEditor();
    viewport()->update();
}

void TMSCustomTreeView::MakeVisible(TMSTreeNode* Node) {
    const int row = RowOf(Node);
    if (row < 0)
        return;
    const int page = PageRows();
    if (row < FTopRow)
        ScrollToRow(row);
    else if (row >= FTopRow + page)
        ScrollToRow(row - page + 1);
}

void TMSCustomTreeView::ShowChildren(TMSTreeNode* Node) {
    // After the user opens a folder, as much of its content as fits comes into view, the
    // folder itself staying on screen.
    const int row = RowOf(Node);
    if (row < 0)
        return;
    TMSTreeNode* after = AfterSubtree(Node);
    const int lastRow = after ? RowOf(after) - 1 : static_cast<int>(Rows().size()) - 1;
    const int page = PageRows();
    if (lastRow >= FTopRow + page)
        ScrollToRow(std::min(row, lastRow - page + 1));
}

void TMSCustomTreeView::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollBars();
    if (FEditor)
        PlaceEditor();
}

// ---------------------------------------------------------------------------------------------
// The caret and expansion, as the native control moves them

bool TMSCustomTreeView::MoveCaret(TMSTreeNode* Node, bool Force) {
    if (Node == FCaret)
        return true;
    TNodeGuard guard(*this, Node);
    if (Node && HiddenUnder(Node)) {
        RevealNode(Node);
        if (!guard.Node && !Force)
            return false;
    }
    const bool allowed = FChangeSuspended > 0 || CanChange(guard.Node);
    if (!allowed && !Force)
        return false;
    if (Node && !guard.Node && !Force)
        return false;
    Node = guard.Node;
    TMSTreeNode* old = FCaret;
    if (Node == old)
        return true;
    if (old) {
        SetSelectedState(old, false);
        SetFocusedState(old, false);
    }
    FCaret = Node;
    if (Node) {
        SetSelectedState(Node, true);
        SetFocusedState(Node, true);
    }
    FSelection.CaretMoved(Node, old);
    if (FChangeSuspended == 0)
        Change(Node);
    if (FCaret && FCaret == guard.Node)
        MakeVisible(FCaret);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, FCaret ? QString::fromStdString(FCaret->Text())
                                                       : QString());
        QAccessible::updateAccessibility(&event);
    }
    return true;
}

void TMSCustomTreeView::RevealNode(TMSTreeNode* Node) {
    std::vector<TMSTreeNode*> closed;
    for (TMSTreeNode* node = Node->Parent(); node; node = node->Parent())
        if (!node->Expanded())
            closed.push_back(node);
    TNodeGuard guard(*this, Node);
    for (auto it = closed.rbegin(); it != closed.rend() && guard.Node; ++it) {
        TNodeGuard step(*this, *it);
        UserExpand(step.Node, true);
    }
}

void TMSCustomTreeView::CaretOffHidden() {
    if (TMSTreeNode* hidden = HiddenUnder(FCaret))
        MoveCaret(hidden);
}

void TMSCustomTreeView::UserExpand(TMSTreeNode* Node, bool DoExpand) {
    if (!Node || !Node->HasChildren() || Node->Expanded() == DoExpand)
        return;
    TNodeGuard guard(*this, Node);
    if (!(DoExpand ? CanExpand(Node) : CanCollapse(Node)) || !guard.Node)
        return;
    // The handler may have filled, emptied or opened the node itself.
    if (Node->Expanded() == DoExpand || (DoExpand && !Node->GetFirstChild()))
        return;
    TMSTreeShape::SetExpandedBit(Node, DoExpand);
    ShapeChanged();
    if (!guard.Node)
        return;
    if (DoExpand)
        Expand(Node);
    else
        Collapse(Node);
    if (DoExpand && guard.Node)
        ShowChildren(Node);
}

void TMSCustomTreeView::UserExpandAll(TMSTreeNode* Node) {
    // The whole subtree, reading the shape again after each step: an expansion handler may
    // fill a folder on the way.
    TNodeGuard top(*this, Node);
    TNodeGuard node(*this, Node);
    while (node.Node && top.Node) {
        UserExpand(node.Node, true);
        if (!node.Node || !top.Node)
            return;
        if (node.Node->Expanded() && node.Node->GetFirstChild()) {
            node.Node = node.Node->GetFirstChild();
            continue;
        }
        TMSTreeNode* n = node.Node;
        while (n != top.Node && !n->GetNextSibling())
            n = n->Parent();
        if (n == top.Node)
            return;
        node.Node = n->GetNextSibling();
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

void TMSCustomTreeView::paintEvent(QPaintEvent* Event) {
    QPainter painter(viewport());
    const auto& rows = Rows();
    const int h = RowHeight();
    const QRect area = Event->rect();
    const int count = static_cast<int>(rows.size());
    const int first = FTopRow + std::max(0, area.top() / h);
    const int last = std::min(count - 1, FTopRow + area.bottom() / h);
    const int widest = FMaxRowWidth;
    for (int row = first; row <= last; ++row)
        PaintRow(painter, rows[static_cast<std::size_t>(row)], row);
    if (FMaxRowWidth != widest || FScrollBarsPending)
        ScheduleScrollBars();
}

namespace {

// Dotted lines on even pixels, so that the dots of neighbouring rows line up.
void DottedVertical(QPainter& Painter, int X, int Y1, int Y2) {
    for (int y = Y1 + ((Y1 & 1) ? 1 : 0); y <= Y2; y += 2)
        Painter.drawPoint(X, y);
}

void DottedHorizontal(QPainter& Painter, int X1, int X2, int Y) {
    for (int x = X1 + ((X1 & 1) ? 1 : 0); x <= X2; x += 2)
        Painter.drawPoint(x, Y);
}

} // namespace

void TMSCustomTreeView::PaintRow(QPainter& Painter, TMSTreeNode* Node, int Row) {
    const TRowGeometry g = Geometry(Node, Row);
    QStyle* style = this->style();
    const int x0 = kLeftMargin - horizontalScrollBar()->value();
    const int middle = g.Row.top() + g.Row.height() / 2;
    const auto columnCentre = [&](int Column) { return x0 + Column * FIndent + FIndent / 2; };

    if (FShowLines && g.Column >= 0) {
        Painter.setPen(palette().color(QPalette::Mid));
        const int cx = columnCentre(g.Column);
        const int right = g.Button.right();
        DottedHorizontal(Painter, cx, right, middle);
        if (Node->GetPrevSibling() || Node->Parent())
            DottedVertical(Painter, cx, g.Row.top(), middle);
        if (Node->GetNextSibling())
            DottedVertical(Painter, cx, middle, g.Row.bottom());
        const int shift = FShowRoot ? 0 : -1;
        for (TMSTreeNode* a = Node->Parent(); a; a = a->Parent()) {
            const int column = a->Level() + shift;
            if (column >= 0 && a->GetNextSibling())
                DottedVertical(Painter, columnCentre(column), g.Row.top(), g.Row.bottom());
        }
    }

    if (FShowButtons && Node->HasChildren() && g.Column >= 0) {
        const int side = std::min({g.Button.width(), g.Button.height(), 13});
        const QRect box(columnCentre(g.Column) - side / 2, middle - side / 2, side, side);
        Painter.fillRect(box, palette().brush(QPalette::Base));
        QStyleOption option;
        option.initFrom(this);
        option.rect = box;
        option.state = QStyle::State_Children | QStyle::State_Enabled;
        if (Node->Expanded())
            option.state |= QStyle::State_Open;
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &Painter, this);
    }

    if (!g.State.isNull())
        FStateImages->Draw(Painter, g.State.x(), g.State.y(), Node->StateIndex());
    if (FImages) {
        // The native control asks for the image it is about to draw.
        int index;
        if (Node->Selected()) {
            if (OnGetSelectedIndex)
                OnGetSelectedIndex(this, Node);
            index = Node->SelectedIndex();
        } else {
            if (OnGetImageIndex)
                OnGetImageIndex(this, Node);
            index = Node->ImageIndex();
        }
        FImages->Draw(Painter, g.Icon.x(), g.Icon.y(), index, !Node->Cut());
    }

    const bool highlight = (Node->Selected() && ShowsHighlight()) || Node->DropTarget();
    if (highlight) {
        QStyleOptionViewItem option;
        option.initFrom(this);
        option.rect = g.Label;
        option.state |= QStyle::State_Selected;
        if (!hasFocus() && !FDragging && !Node->DropTarget())
            option.state &= ~QStyle::State_Active;
        option.showDecorationSelected = true;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &Painter, this);
    }
    const QPalette::ColorGroup group = !isEnabled()  ? QPalette::Disabled
                                       : hasFocus() ? QPalette::Active
                                                    : QPalette::Inactive;
    Painter.setPen(palette().color(group, highlight ? QPalette::HighlightedText : QPalette::Text));
    Painter.drawText(g.Label.adjusted(kLabelPadding, 0, -kLabelPadding, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, DisplayText(Node));
    if (Node->Focused() && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = g.Label;
        option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        option.backgroundColor = palette().color(highlight ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &Painter, this);
    }
    FMaxRowWidth =
        std::max(FMaxRowWidth, g.Label.right() + 1 + horizontalScrollBar()->value() + 4);
}

QPixmap TMSCustomTreeView::RowPixmap(TMSTreeNode* Node) {
    const int row = std::max(RowOf(Node), 0);
    const TRowGeometry g = Geometry(Node, row);
    const int left = FImages ? g.Icon.left() : g.Label.left();
    const QSize size(g.Label.right() + 1 - left, RowHeight());
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(palette().color(QPalette::Base));
    QPainter painter(&pixmap);
    const int top = (RowHeight() - (FImages ? FImages->Height() : 0)) / 2;
    if (FImages)
        FImages->Draw(painter, 0, top, Node->Selected() ? Node->SelectedIndex() : Node->ImageIndex());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(g.Label.left() - left + kLabelPadding, 0, g.Label.width(), size.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, DisplayText(Node));
    return pixmap;
}

// ---------------------------------------------------------------------------------------------
// Qt events

bool TMSCustomTreeView::event(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        FMaxRowWidth = 0;
        ShapeChanged();
        break;
    default: break;
    }
    return QAbstractScrollArea::event(Event);
}

bool TMSCustomTreeView::viewportEvent(QEvent* Event) {
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        TMSTreeNode* node = GetNodeAt(help->pos().x(), help->pos().y());
        if (FToolTips && node && !node->Text().empty()) {
            const TRowGeometry g = Geometry(node, RowOf(node));
            // The full text of a row that does not fit, as a native tree offers it.
            if (g.Label.left() < 0 || g.Label.right() >= viewport()->width()) {
                QString text = QString::fromStdString(node->Text());
                if (text.size() > kMaxTipLength) {
                    int cut = kMaxTipLength;
                    if (text.at(cut - 1).isHighSurrogate())
                        --cut;
                    text.truncate(cut);
                }
                QToolTip::showText(help->globalPos(), text, viewport(), g.Label);
                return true;
            }
        }
        if (FShowHint && !FHint.isEmpty()) {
            QToolTip::showText(help->globalPos(), FHint, viewport());
            return true;
        }
        QToolTip::hideText();
        Event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(Event);
}

void TMSCustomTreeView::focusInEvent(QFocusEvent* Event) {
    QAbstractScrollArea::focusInEvent(Event);
    const Qt::FocusReason reason = Event->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !FEnding) {
        if (OnEnter)
            OnEnter(this);
        ClearClickFlags();
    }
    viewport()->update();
}

void TMSCustomTreeView::focusOutEvent(QFocusEvent* Event) {
    QAbstractScrollArea::focusOutEvent(Event);
    const Qt::FocusReason reason = Event->reason();
    const bool toEditor = FEditor && QApplication::focusWidget() == FEditor;
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !toEditor &&
        OnExit)
        OnExit(this);
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Pointer

void TMSCustomTreeView::mousePressEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
    FEditTimer->stop();
    FEditTimerNode = nullptr;
    auto press = std::make_unique<TPendingPress>();
    press->Button = Event->button();
    press->Pos = pos;
    press->Shift = shift;
    press->Node = GetNodeAt(pos.x(), pos.y());
    TMSTreeNode* node = press->Node;

    if (Event->button() == Qt::LeftButton) {
        FSelection.DragStarted = false;
        FDragNode = nullptr;
        FSelection.ClickRange = shift == (ssShift | ssLeft);
        FSelection.ClickToggle = shift == (ssCtrl | ssLeft);
        FSelection.KeyRange = false;
        if (node) {
            const TRowGeometry g = Geometry(node, RowOf(node));
            if (FShowButtons && node->HasChildren() && g.Button.contains(pos)) {
                // The expand button acts on the press itself.
                FPress = std::move(press);
                UserExpand(node, !node->Expanded());
                if (OnMouseDown)
                    OnMouseDown(this, mbLeft, shift, pos.x(), pos.y());
                return;
            }
            // A press on a row waits: its release selects, moving the pointer starts a drag.
            press->Tracking = true;
            press->WasCaret = node == FCaret;
            press->OnLabel = g.Label.contains(pos);
            FPress = std::move(press);
            return;
        }
        FPress = std::move(press);
        if (OnMouseDown)
            OnMouseDown(this, mbLeft, shift, pos.x(), pos.y());
        return;
    }
    if (Event->button() == Qt::RightButton) {
        // Tracked until the release, which reports the right click.
        FRightClickNode = nullptr;
        FRightClickMark = false;
        press->Tracking = true;
        FPress = std::move(press);
        return;
    }
    TMouseButton button;
    if (!MouseButtonOf(Event->button(), button))
        return;
    FPress = std::move(press);
    if (OnMouseDown)
        OnMouseDown(this, button, shift, pos.x(), pos.y());
}

void TMSCustomTreeView::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(this, ShiftOf(Event->modifiers(), Event->buttons()), pos.x(), pos.y());
    if (FPress && FPress->Tracking && FPress->Button == Qt::LeftButton && FPress->Node &&
        (Event->buttons() & Qt::LeftButton) && FDragMode == dmAutomatic && !FDragging &&
        (pos - FPress->Pos).manhattanLength() >= QApplication::startDragDistance()) {
        // The pointer left the press's spot with the button held: a drag begins.
        FSelection.DragStarted = true;
        FDragNode = FPress->Node;
        BeginNativeDrag();
    }
}

void TMSCustomTreeView::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons());
    TMouseButton button;
    if (!MouseButtonOf(Event->button(), button))
        return;
    if (!FPress || FPress->Button != Event->button()) {
        if (OnMouseUp)
            OnMouseUp(this, button, shift, pos.x(), pos.y());
        return;
    }
    if (button == mbLeft && FPress->Tracking) {
        FinishLeftPress(pos, shift);
        return;
    }
    if (button == mbRight) {
        FinishRightPress(pos, shift);
        return;
    }
    const bool doubleClick = FPress->Double;
    FPress.reset();
    if (OnMouseUp)
        OnMouseUp(this, button, shift, pos.x(), pos.y());
    if (button == mbLeft && !doubleClick && OnClick)
        OnClick(this);
}

void TMSCustomTreeView::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) {
        mousePressEvent(Event);
        return;
    }
    FEditTimer->stop();
    FEditTimerNode = nullptr;
    const QPoint pos = Event->position().toPoint();
    const TShiftState shift = ShiftOf(Event->modifiers(), Event->buttons()) | ssDouble;
    // A double click opens or closes a folder, as a native tree does, then the program hears it.
    if (TMSTreeNode* node = GetNodeAt(pos.x(), pos.y()))
        UserExpand(node, !node->Expanded());
    if (OnDblClick)
        OnDblClick(this);
    if (OnMouseDown)
        OnMouseDown(this, mbLeft, shift, pos.x(), pos.y());
    FPress = std::make_unique<TPendingPress>();
    FPress->Button = Qt::LeftButton;
    FPress->Pos = pos;
    FPress->Shift = shift;
    FPress->Double = true;
}

void TMSCustomTreeView::FinishLeftPress(const QPoint& ReleasePos, TShiftState ReleaseShift) {
    const TPendingPress press = *FPress;
    FPress.reset();
    TNodeGuard node(*this, press.Node);
    bool startEdit = false;
    if (node.Node) {
        // A plain click on the caret's text opens the editor after a pause, unless it
        // turns out to be the first half of a double click.
        startEdit = press.WasCaret && node.Node == FCaret && press.OnLabel && !FReadOnly &&
                    press.Shift == ssLeft;
        MoveCaret(node.Node);
    }
    if (OnMouseDown)
        OnMouseDown(this, mbLeft, press.Shift, press.Pos.x(), press.Pos.y());
    if (FDragMode == dmAutomatic)
        setFocus(Qt::MouseFocusReason);
    if (OnMouseUp)
        OnMouseUp(this, mbLeft, ReleaseShift, ReleasePos.x(), ReleasePos.y());
    if (OnClick)
        OnClick(this);
    FDragNode = nullptr;
    if (startEdit && node.Node && node.Node == FCaret) {
        FEditTimerNode = node.Node;
        FEditTimer->start(QApplication::doubleClickInterval());
    }
}

void TMSCustomTreeView::FinishRightPress(const QPoint& ReleasePos, TShiftState ReleaseShift) {
    const TPendingPress press = *FPress;
    FPress.reset();
    if (!FRightClickSelect) {
        // The click is reported at the release; the press's own event follows it.
        FRightClickMark = true;
        if (OnMouseDown)
            OnMouseDown(this, mbRight, press.Shift, press.Pos.x(), press.Pos.y());
        if (FRightClickMark && OnMouseUp)
            OnMouseUp(this, mbRight, ReleaseShift, ReleasePos.x(), ReleasePos.y());
    } else {
        // The clicked node answers Selected while the click is handled; caret and list stay.
        FRightClickNode = GetNodeAt(ReleasePos.x(), ReleasePos.y());
        if (OnMouseDown)
            OnMouseDown(this, mbRight, ReleaseShift, ReleasePos.x(), ReleasePos.y());
        if (OnMouseUp)
            OnMouseUp(this, mbRight, ReleaseShift, ReleasePos.x(), ReleasePos.y());
    }
    SendContextMenu(QContextMenuEvent::Mouse, ReleasePos);
    FRightClickNode = nullptr;
    FRightClickMark = false;
}

void TMSCustomTreeView::SendContextMenu(QContextMenuEvent::Reason Reason, const QPoint& Pos) {
    QContextMenuEvent event(Reason, Pos, viewport()->mapToGlobal(Pos),
                            QGuiApplication::keyboardModifiers());
    FMenuFromRelease = true;
    QCoreApplication::sendEvent(viewport(), &event);
    FMenuFromRelease = false;
}

void TMSCustomTreeView::contextMenuEvent(QContextMenuEvent* Event) {
    // The menu of a right click opens at the release (above), after the pointer events.
    if (Event->reason() == QContextMenuEvent::Mouse && !FMenuFromRelease) {
        Event->accept();
        return;
    }
    if (!FPopupMenu) {
        Event->ignore();
        return;
    }
    QPoint pos = Event->pos();
    if (Event->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: beside the caret's row when it is in view.
        pos = QPoint(0, 0);
        const int row = RowOf(FCaret);
        if (row >= FTopRow && row < FTopRow + PageRows())
            pos = Geometry(FCaret, row).Label.bottomLeft();
    }
    FPopupMenu->popup(viewport()->mapToGlobal(pos));
    Event->accept();
}

// ---------------------------------------------------------------------------------------------
// Dragging: the control itself is the source; no list of nodes travels with the drag.

void TMSCustomTreeView::BeginNativeDrag() {
    const TPendingPress press = *FPress;
    FPress.reset();
    if (OnMouseDown)
        OnMouseDown(this, mbLeft, press.Shift, press.Pos.x(), press.Pos.y());
    setFocus(Qt::MouseFocusReason);
    TNodeGuard node(*this, GetNodeAt(press.Pos.x(), press.Pos.y()));
    if (node.Node && FSelection.DragStarted) {
        node.Node->SetFocused(true);
        // A selected node keeps the whole selection; any other becomes the only one.
        node.Node->SetSelected(true);
        TMSTreeNode* imageNode = FDragNode;
        if (!imageNode) {
            const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
            imageNode = GetNodeAt(at.x(), at.y());
        }
        RunDrag(imageNode ? imageNode : node.Node);
    }
    FDragNode = nullptr;
}

void TMSCustomTreeView::RunDrag(TMSTreeNode* Node) {
    FDragging = true;
    FDropDone = false;
    TNodeGuard node(*this, Node);
    if (OnStartDrag)
        OnStartDrag(this);
    FLastDropTarget = nullptr;
    FDragNode = nullptr;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(DragMimeType), QByteArray());
    drag->setMimeData(mime);
    if (node.Node) {
        // One row, whatever the number of selected nodes.
        drag->setPixmap(RowPixmap(node.Node));
        drag->setHotSpot(QPoint(2, 2));
    }
    QPointer<TMSCustomTreeView> self(this);
    const Qt::DropAction action = ExecDrag(drag);
    if (!self)
        return;
    FDragging = false;
    FAutoScroll->stop();
    QObject* target = nullptr;
    QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (FDropDone) {
        target = this;
        at = FDropPos;
    } else if (action != Qt::IgnoreAction) {
        target = drag->target();
    }
    if (OnEndDrag)
        OnEndDrag(this, target, at.x(), at.y());
    FLastDropTarget = nullptr;
    // The highlight of the last target has served its purpose once the drag is over.
    SetDropHilite(nullptr);
    viewport()->update();
}

Qt::DropAction TMSCustomTreeView::ExecDrag(QDrag* Drag) {
    return Drag->exec(Qt::MoveAction, Qt::MoveAction);
}

QObject* TMSCustomTreeView::DragSourceOf(const QDropEvent* Event) {
    // Where the platform does not tell the source of a drag within the program, it is ours.
    if (QObject* source = Event->source())
        return source;
    return FDragging ? this : nullptr;
}

bool TMSCustomTreeView::AskDragOver(QObject* Source, const QPoint& Pos, TDragState State) {
    if (!OnDragOver)
        return false;
    bool accept = true;
    OnDragOver(this, Source, Pos.x(), Pos.y(), State, accept);
    return accept;
}

void TMSCustomTreeView::DoDragOver(const QPoint& Pos, bool CanDrop) {
    TMSTreeNode* node = GetNodeAt(Pos.x(), Pos.y());
    if (!node || (node == DropTarget() && node != FLastDropTarget))
        return;
    FLastDropTarget = nullptr;
    node->SetDropTarget(CanDrop);
}

void TMSCustomTreeView::dragEnterEvent(QDragEnterEvent* Event) {
    QObject* source = DragSourceOf(Event);
    if (!OnDragOver || !source ||
        !Event->mimeData()->hasFormat(QString::fromLatin1(DragMimeType))) {
        Event->ignore();
        return;
    }
    FDragSource = source;
    FDragPos = Event->position().toPoint();
    AskDragOver(source, FDragPos, dsDragEnter);
    // Taken in any case, so that the moves that decide follow.
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
}

void TMSCustomTreeView::dragMoveEvent(QDragMoveEvent* Event) {
    FDragPos = Event->position().toPoint();
    FDragSource = DragSourceOf(Event);
    const bool accept = AskDragOver(FDragSource, FDragPos, dsDragMove);
    DoDragOver(FDragPos, accept);
    if (accept) {
        Event->setDropAction(Qt::MoveAction);
        Event->accept();
    } else {
        Event->ignore();
    }
    // Near the top or bottom edge the rows scroll by themselves.
    const int margin = RowHeight();
    FAutoScrollStep = FDragPos.y() < margin                          ? -1
                      : FDragPos.y() >= viewport()->height() - margin ? 1
                                                                      : 0;
    if (FAutoScrollStep == 0)
        FAutoScroll->stop();
    else if (!FAutoScroll->isActive())
        FAutoScroll->start();
}

void TMSCustomTreeView::dragLeaveEvent(QDragLeaveEvent*) {
    FAutoScroll->stop();
    AskDragOver(FDragSource, FDragPos, dsDragLeave);
    // Remembered, so that coming back over it highlights it again.
    FLastDropTarget = DropTarget();
    SetDropHilite(nullptr);
    FDragSource = nullptr;
}

void TMSCustomTreeView::dropEvent(QDropEvent* Event) {
    FAutoScroll->stop();
    const QPoint pos = Event->position().toPoint();
    Event->setDropAction(Qt::MoveAction);
    Event->accept();
    FDropDone = true;
    FDropPos = pos;
    QObject* source = DragSourceOf(Event);
    FDragSource = nullptr;
    if (OnDragDrop)
        OnDragDrop(this, source, pos.x(), pos.y());
    FLastDropTarget = nullptr;
}

void TMSCustomTreeView::AutoScrollTick() {
    if (!FDragSource || FAutoScrollStep == 0) {
        FAutoScroll->stop();
        return;
    }
    const int before = TopRow();
    ScrollToRow(before + FAutoScrollStep);
    if (TopRow() == before) {
        FAutoScroll->stop();
        return;
    }
    DoDragOver(FDragPos, AskDragOver(FDragSource, FDragPos, dsDragMove));
}

// ---------------------------------------------------------------------------------------------
// In-place label editing

bool TMSCustomTreeView::EditLabel(TMSTreeNode* Node) {
    if (!Node || FDragging)
        return false;
    if (FEditor)
        EndEdit(true);
    TNodeGuard guard(*this, Node);
    if (!guard.Node || !CanEdit(Node) || !guard.Node)
        return false;
    if (HiddenUnder(Node))
        RevealNode(Node);
    if (!guard.Node)
        return false;
    MakeVisible(Node);
    FEditor = new QLineEdit(viewport());
    FEditor->setObjectName(QStringLiteral("TreeLabelEditor"));
    FEditor->setText(QString::fromStdString(Node->Text()));
    FEditor->installEventFilter(this);
    connect(FEditor, &QLineEdit::textEdited, this, [this] { PlaceEditor(); });
    FEditNode = Node;
    PlaceEditor();
    FEditor->show();
    FEditor->selectAll();
    FEditor->setFocus(Qt::OtherFocusReason);
    viewport()->update();
    return true;
}

void TMSCustomTreeView::PlaceEditor() {
    if (!FEditor || !FEditNode)
        return;
    const int row = RowOf(FEditNode);
    if (row < 0)
        return;
    const TRowGeometry g = Geometry(FEditNode, row);
    const int height = std::max(g.Row.height(), FEditor->sizeHint().height());
    const int wanted = FEditor->fontMetrics().horizontalAdvance(FEditor->text()) + 24;
    const int room = std::max(40, viewport()->width() - g.Label.left());
    const int width = std::min(std::max({wanted, g.Label.width() + 8, 40}), room);
    FEditor->setGeometry(g.Label.left() - 2, g.Row.top() + (g.Row.height() - height) / 2, width,
                         height);
}

void TMSCustomTreeView::EndEdit(bool Commit) {
    if (!FEditor || FEnding)
        return;
    FEnding = true;
    TMSTreeNode* node = FEditNode;
    const std::string text = FEditor->text().toStdString();
    QLineEdit* editor = FEditor;
    FEditor = nullptr;
    FEditNode = nullptr;
    const bool hadFocus = editor->hasFocus();
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    FEnding = false;
    viewport()->update();
    if (node)
        Edit(node, Commit ? &text : nullptr);
}

bool TMSCustomTreeView::EditorKey(QKeyEvent* Event) {
    // The editor's keys pass the control's key events first; a handler may consume them.
    const Qt::KeyboardModifiers modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    int key = Event->key();
    if (OnKeyDown) {
        OnKeyDown(this, key, ShiftOf(modifiers));
        if (key == 0)
            return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EndEdit(true);
        return true;
    }
    if (key == Qt::Key_Escape) {
        EndEdit(false);
        return true;
    }
    const QString text = Event->text();
    if (OnKeyPress && !text.isEmpty() && text.at(0).isPrint()) {
        char32_t ch = text.toUcs4().value(0);
        OnKeyPress(this, ch);
        if (ch == 0)
            return true;
    }
    return false;
}

bool TMSCustomTreeView::eventFilter(QObject* Watched, QEvent* Event) {
    if (FEditor && Watched == FEditor) {
        switch (Event->type()) {
        case QEvent::ShortcutOverride: {
            // Enter and Escape belong to the editor, not to a window's shortcuts.
            auto* key = static_cast<QKeyEvent*>(Event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                key->key() == Qt::Key_Escape) {
                Event->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress: return EditorKey(static_cast<QKeyEvent*>(Event));
        case QEvent::KeyRelease:
            if (OnKeyUp) {
                auto* keyEvent = static_cast<QKeyEvent*>(Event);
                int key = keyEvent->key();
                OnKeyUp(this, key, ShiftOf(keyEvent->modifiers() & ~Qt::KeypadModifier));
                if (key == 0)
                    return true;
            }
            break;
        case QEvent::FocusOut:
            // Leaving the editor keeps the text, as a native tree does; its own menu does not.
            if (static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason)
                EndEdit(true);
            break;
        default: break;
        }
    }
    return QAbstractScrollArea::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------
// Keys

void TMSCustomTreeView::keyPressEvent(QKeyEvent* Event) {
    const Qt::KeyboardModifiers modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    const TShiftState shift = ShiftOf(modifiers);
    FSelection.KeyRange = shift == ssShift;
    ClearClickFlags();
    FEditTimer->stop();
    FEditTimerNode = nullptr;
    int key = Event->key();
    if (OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (key == 0) {
            Event->accept();
            return;
        }
    }
    if (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        SendContextMenu(QContextMenuEvent::Keyboard, QPoint(0, 0));
        Event->accept();
        return;
    }
    if (NativeKey(key, modifiers)) {
        Event->accept();
        return;
    }
    const QString text = Event->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        char32_t ch = text.toUcs4().value(0);
        if (OnKeyPress)
            OnKeyPress(this, ch);
        if (ch != 0)
            TypeAhead(text);
        Event->accept();
        return;
    }
    Event->ignore();
}

void TMSCustomTreeView::keyReleaseEvent(QKeyEvent* Event) {
    int key = Event->key();
    if (OnKeyUp) {
        OnKeyUp(this, key, ShiftOf(Event->modifiers() & ~Qt::KeypadModifier));
        if (key == 0) {
            Event->accept();
            return;
        }
    }
    Event->ignore();
}

bool TMSCustomTreeView::NativeKey(int Key, Qt::KeyboardModifiers Modifiers) {
    const bool ctrl = Modifiers & Qt::ControlModifier;
    const auto& rows = Rows();
    const int count = static_cast<int>(rows.size());
    const int page = PageRows();
    const int caretRow = RowOf(FCaret);
    const auto selectRow = [&](int Row) {
        if (count > 0)
            MoveCaret(Rows()[static_cast<std::size_t>(std::clamp(Row, 0, count - 1))]);
    };
    switch (Key) {
    case Qt::Key_Up:
        if (ctrl)
            ScrollToRow(FTopRow - 1);
        else
            selectRow(caretRow < 0 ? 0 : caretRow - 1);
        return true;
    case Qt::Key_Down:
        if (ctrl)
            ScrollToRow(FTopRow + 1);
        else
            selectRow(caretRow < 0 ? 0 : caretRow + 1);
        return true;
    case Qt::Key_Home:
        if (ctrl)
            ScrollToRow(0);
        else
            selectRow(0);
        return true;
    case Qt::Key_End:
        if (ctrl)
            ScrollToRow(count);
        else
            selectRow(count - 1);
        return true;
    case Qt::Key_PageUp:
        if (ctrl)
            ScrollToRow(FTopRow - page);
        else if (caretRow > FTopRow)
            selectRow(FTopRow);
        else
            selectRow(caretRow - (page - 1));
        return true;
    case Qt::Key_PageDown: {
        const int bottom = FTopRow + page - 1;
        if (ctrl)
            ScrollToRow(FTopRow + page);
        else if (caretRow >= 0 && caretRow < bottom)
            selectRow(std::min(bottom, count - 1));
        else
            selectRow(caretRow + (page - 1));
        return true;
    }
    case Qt::Key_Left:
        if (ctrl) {
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        } else if (FCaret) {
            if (FCaret->Expanded() && FCaret->HasChildren())
                UserExpand(FCaret, false);
            else if (FCaret->Parent())
                MoveCaret(FCaret->Parent());
        }
        return true;
    case Qt::Key_Right:
        if (ctrl) {
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else if (FCaret && FCaret->HasChildren()) {
            if (!FCaret->Expanded())
                UserExpand(FCaret, true);
            else if (FCaret->GetFirstChild())
                MoveCaret(FCaret->GetFirstChild());
        }
        return true;
    case Qt::Key_Plus:
        if (FCaret)
            UserExpand(FCaret, true);
        return true;
    case Qt::Key_Minus:
        if (FCaret)
            UserExpand(FCaret, false);
        return true;
    case Qt::Key_Asterisk:
        if (FCaret)
            UserExpandAll(FCaret);
        return true;
    case Qt::Key_Backspace:
        if (FCaret && FCaret->Parent())
            MoveCaret(FCaret->Parent());
        return true;
    case Qt::Key_F2:
        if (FCaret && !FReadOnly)
            EditLabel(FCaret);
        return true;
    default: return false;
    }
}

void TMSCustomTreeView::TypeAhead(const QString& Text) {
    // Typing jumps to the next row whose text begins with what was typed in the last second.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - FSearchTime > 1000)
        FSearch.clear();
    FSearchTime = now;
    FSearch += Text;
    const auto& rows = Rows();
    const int count = static_cast<int>(rows.size());
    if (count == 0)
        return;
    const int caretRow = RowOf(FCaret);
    // A first letter looks past the caret; further letters refine from the caret on.
    const int start = FSearch.size() == 1 ? caretRow + 1 : std::max(caretRow, 0);
    for (int i = 0; i < count; ++i) {
        TMSTreeNode* node = rows[static_cast<std::size_t>((start + i) % count)];
        if (QString::fromStdString(node->Text()).startsWith(FSearch, Qt::CaseInsensitive)) {
            MoveCaret(node);
            return;
        }
    }
}
