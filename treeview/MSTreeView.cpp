// The tree control: creation, notifications, what the nodes report, rows, caret and expansion.
#include "treeview/MSTreeViewPrivate.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

using namespace mstreeview;

// ---------------------------------------------------------------------------------------------
// Creation and destruction

TMSTreeView::TMSTreeView(QWidget* Parent) : QAbstractScrollArea(Parent) {
    InstallAccessibility();

    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The vertical bar counts rows, not pixels: its value is FTopRow, so one step is one row.
    verticalScrollBar()->setSingleStep(1);
    setAccessibleName(QStringLiteral("Tree"));

    FEditTimer = new QTimer(this);
    FEditTimer->setSingleShot(true);
    // The waiting node is taken and cleared first, so one start of the timer opens at most one
    // editor. The state is tested again because the caret, the read-only flag or a drag may have
    // changed during the wait; ForgetNode clears FEditTimerNode, so a node deleted meanwhile
    // arrives here as nil.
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

TMSTreeView::~TMSTreeView() {
    // The window that handles the caret's events is being torn down around us: the caret's
    // leaving reaches no handler, but every node is still reported before it goes.
    ++FChangeSuspended;
    // The image lists may outlive this part of the control (a list that is a child of the
    // control goes only after it): their signals must no longer reach it.
    for (TImageList* list : {FImages.data(), FStateImages.data()})
        if (list)
            disconnect(list, nullptr, this, nullptr);
    // The open edit is cancelled while the nodes still exist.
    if (FEditor)
        EndEdit(false);
    // Clearing here rather than leaving it to the member destructors matters: each deletion report
    // runs ForgetNode, which still needs the selection, the guards and the other members alive.
    FItems.Clear();
}

std::unique_ptr<TMSTreeNode> TMSTreeView::CreateNode(TMSTreeNodes& Owner) {
    return std::make_unique<TMSTreeNode>(Owner);
}

QSize TMSTreeView::sizeHint() const {
    return {121, 97};
}

// ---------------------------------------------------------------------------------------------
// Notifications to the program

bool TMSTreeView::CanEdit(TMSTreeNode* Node) {
    // Editing is allowed unless a handler sets the flag to false; the other Can... questions below
    // work the same way.
    bool allow = true;
    if (OnEditing)
        OnEditing(this, Node, allow);
    return allow;
}

void TMSTreeView::Edit(TMSTreeNode* Node, const std::string* Text) {
    // A cancelled edit carries no text and changes nothing.
    if (!Text || !Node)
        return;
    std::string s = *Text;
    // OnEdited may rewrite s, and it may also delete the node. ForgetNode then sets guard.Node to
    // nil and the text is dropped instead of being written to a dead node.
    TNodeGuard guard(*this, Node);
    if (OnEdited)
        OnEdited(this, Node, s);
    if (guard.Node)
        guard.Node->SetText(s);
}

// MoveCaret asks this before the caret changes. Node is the caret to be, and nil when the caret is
// about to be taken away, so a handler must cope with nil.
bool TMSTreeView::CanChange(TMSTreeNode* Node) {
    bool allow = true;
    if (OnChanging)
        OnChanging(this, Node, allow);
    return allow;
}

void TMSTreeView::Change(TMSTreeNode* Node) {
    if (OnChange)
        OnChange(this, Node);
}

bool TMSTreeView::CanExpand(TMSTreeNode* Node) {
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, Node, allow);
    return allow;
}

bool TMSTreeView::CanCollapse(TMSTreeNode* Node) {
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, Node, allow);
    return allow;
}

void TMSTreeView::Expand(TMSTreeNode* Node) {
    if (OnExpanded)
        OnExpanded(this, Node);
}

void TMSTreeView::Collapse(TMSTreeNode* Node) {
    if (OnCollapsed)
        OnCollapsed(this, Node);
}

int TMSTreeView::CompareNodes(TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t Data) {
    if (!OnCompare)
        return TMSTreeViewHost::CompareNodes(Node1, Node2, Data);
    // A handler that leaves the result alone declares the two nodes equal.
    int compare = 0;
    OnCompare(this, Node1, Node2, Data, compare);
    return compare;
}

// ---------------------------------------------------------------------------------------------
// What the nodes tell the control

void TMSTreeView::ClearClickFlags() {
    // Only the mouse flags are reset; KeyRange, DragStarted and NodeDeleting keep their values.
    FSelection.ClickToggle = false;
    FSelection.ClickRange = false;
}

void TMSTreeView::SetNodeDeleting(bool Value) {
    FSelection.NodeDeleting = Value;
}

void TMSTreeView::NodeDestroying(TMSTreeNode* Node) {
    // Only the remembered drop target is dropped here; the other pointers to a node are cleared by
    // ForgetNode at its deletion report.
    if (FLastDropTarget == Node)
        FLastDropTarget = nullptr;
}

void TMSTreeView::Deletion(TMSTreeNodes& Sender, TMSTreeNode* Node) {
    // The control lets go of the node before the program hears of it, so a handler that reads
    // Selected() or DropTarget() no longer gets the node that is going away.
    ForgetNode(Node);
    if (OnDeletion)
        OnDeletion(&Sender, Node);
}

// Every pointer to a node that the control keeps has to be cleared here; a new member that holds
// one needs its own line, or it dangles after the deletion.
void TMSTreeView::ForgetNode(TMSTreeNode* Node) {
    FRowsValid = false;
    ++FShapeGeneration;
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
    // The press itself goes on, only without a node.
    if (FPress && FPress->Node == Node)
        FPress->Node = nullptr;
    if (FEditTimerNode == Node)
        FEditTimerNode = nullptr;
    // FEditNode is cleared before the edit ends, so that EndEdit cannot reach the leaving node
    // through it.
    if (FEditNode == Node) {
        FEditNode = nullptr;
        EndEdit(false);
    }
    // This is how code that has called a handler learns that its node is gone: the pointer inside
    // each live TNodeGuard turns nil.
    for (TMSTreeNode** slot : FGuards)
        if (*slot == Node)
            *slot = nullptr;
}

void TMSTreeView::ItemsRemoving(TMSTreeNode* Node) {
    // Node's subtree (all nodes when nil) is about to leave, still whole: move what points
    // into it elsewhere first, as a native tree does before it deletes items.
    FRowsValid = false;
    ++FShapeGeneration;
    // A nil pointer is never inside, so unset members are left alone by the tests below, even when
    // all nodes go.
    const auto inside = [Node](const TMSTreeNode* n) {
        return n && (!Node || n == Node || n->HasAsParent(Node));
    };
    if (inside(FEditNode))
        EndEdit(false);
    if (inside(FDropHilite))
        SetDropHilite(nullptr);
    // The top row passes to the first node after the subtree, or to the visible row before it when
    // nothing follows. With rows A, A1, A2, B and A1 on top, removing A puts B on top; with B on
    // top, removing B puts A2 there. When everything goes, it becomes nil.
    if (inside(FTopNode)) {
        TMSTreeNode* after = Node ? AfterSubtree(Node) : nullptr;
        FTopNode = after ? after : (Node ? Node->GetPrevVisible() : nullptr);
        // A node after the subtree is visible when the top row was; otherwise climb.
        if (TMSTreeNode* hidden = HiddenUnder(FTopNode))
            FTopNode = hidden;
    }
    // The caret's heir is the next sibling, then the previous one, then the parent; it is nil when
    // a lone top-level node or the whole tree goes.
    if (inside(FCaret)) {
        TMSTreeNode* next = nullptr;
        if (Node) {
            next = Node->GetNextSibling();
            if (!next)
                next = Node->GetPrevSibling();
            if (!next)
                next = Node->Parent();
        }
        // The flag may already be set through SetNodeDeleting, so its old value is put back
        // afterwards. While it is set, CaretMoved gives the heir only the focus mark and does not
        // add it to the multi-selection.
        const bool deleting = FSelection.NodeDeleting;
        FSelection.NodeDeleting = deleting || Node != nullptr;
        // The caret cannot stay on a node that is going away, refused or not.
        MoveCaret(next, true);
        FSelection.NodeDeleting = deleting;
    }
}

void TMSTreeView::ShapeChanged() {
    // The rows are marked stale before the caret moves below, because MoveCaret scrolls by row
    // numbers and must get freshly built ones.
    FRowsValid = false;
    ++FShapeGeneration;
    // A collapse that hid the caret moves it to the collapsed node, as a native tree does.
    if (FCaret && FChangeSuspended == 0 && !FSelection.NodeDeleting && FCaret->ItemId() != 0 &&
        HiddenUnder(FCaret))
        CaretOffHidden();
    ScheduleScrollBars();
    viewport()->update();
}

void TMSTreeView::ItemChanged(TMSTreeNode* Node) {
    // With stale rows the node's position is unknown; the whole view is repainted rather than
    // rebuilding the list for one node.
    if (!FRowsValid || !Node) {
        viewport()->update();
        return;
    }
    const int h = RowHeight();
    // PageRows counts whole rows, so one more is added for the row cut off at the bottom edge:
    // with top row 10 and 5 whole rows, rows 10 to 15 are searched. A node outside them needs no
    // repaint.
    const int last = std::min<int>(static_cast<int>(FRows.size()), FTopRow + PageRows() + 1);
    for (int row = FTopRow; row < last; ++row)
        if (FRows[static_cast<std::size_t>(row)] == Node) {
            viewport()->update(0, (row - FTopRow) * h, viewport()->width(), h);
            return;
        }
}

void TMSTreeView::SetRedraw(bool Value) {
    viewport()->setUpdatesEnabled(Value);
    // Changes made while updates were off painted nothing, so the whole view is brought up to date
    // at once.
    if (Value) {
        ScheduleScrollBars();
        viewport()->update();
    }
}

void TMSTreeView::SelectItem(TMSTreeNode* Node) {
    MoveCaret(Node);
}

void TMSTreeView::SetDropHilite(TMSTreeNode* Node) {
    if (Node == FDropHilite)
        return;
    // The old mark goes before the new one is set, so at most one row carries the drop highlight.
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

TRect TMSTreeView::ItemRect(TMSTreeNode* Node, bool TextOnly) {
    const int row = RowOf(Node);
    // A node without a row, such as one below a collapsed parent, gives an empty rectangle. RowOf
    // must also come before Geometry, which reads FTopRow as it stands and does not rebuild the
    // rows.
    if (row < 0)
        return {};
    const TRowGeometry g = Geometry(Node, row);
    const QRect r = TextOnly ? g.Label : g.Row;
    // QRect::right() is the last pixel inside, while the returned edge lies one past it: left 10
    // and width 50 give right() 59 and an edge of 60.
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

bool TMSTreeView::AlphaSortAll() {
    return AlphaSort();
}

void TMSTreeView::SuspendChangeEvents(bool Suspend) {
    // A counter, so suspensions may nest, and each needs its matching resume. While it is above
    // zero, MoveCaret neither asks OnChanging nor reports OnChange, and ShapeChanged leaves a
    // hidden caret where it is.
    FChangeSuspended += Suspend ? 1 : -1;
}

// ---------------------------------------------------------------------------------------------
// View operations

TMSTreeNode* TMSTreeView::Selected() const {
    if (FRightClickSelect && FRightClickNode)
        return FRightClickNode;
    return FCaret;
}

void TMSTreeView::SetItems(const TMSTreeNodes& Value) {
    FItems.Assign(Value);
}

void TMSTreeView::SetSelected(TMSTreeNode* Value) {
    if (Value)
        Value->SetSelected(true);
    else
        MoveCaret(nullptr);
}

TMSTreeNode* TMSTreeView::TopItem() {
    // Called for its side effect: rebuilding stale rows also settles FTopNode.
    Rows();
    return FTopNode;
}

void TMSTreeView::SetTopItem(TMSTreeNode* Value) {
    if (!Value || !Value->IsVisible())
        return;
    const int row = RowOf(Value);
    // ScrollToRow stops at the last full page, so a node near the end need not reach the top: of
    // 100 rows with 20 to a page, asking for row 95 puts row 80 on top.
    if (row >= 0)
        ScrollToRow(row);
}

TMSTreeNode* TMSTreeView::DropTarget() const {
    return FDropHilite ? FDropHilite : FLastDropTarget;
}

void TMSTreeView::SetDropTarget(TMSTreeNode* Value) {
    if (Value)
        Value->SetDropTarget(true);
    else
        SetDropHilite(nullptr);
}

TMSTreeNode* TMSTreeView::GetNodeAt(int X, int Y) {
    if (X < 0 || Y < 0 || X >= viewport()->width())
        return nullptr;
    return RowAt(Y);
}

TRect TMSTreeView::ExpandButtonRect(TMSTreeNode* Node) {
    const int row = RowOf(Node);
    if (row < 0)
        return {};
    // A row without a button column has a default QRect here, whose right and bottom are -1, so
    // the result is 0, 0, 0, 0.
    const QRect r = Geometry(Node, row).Button;
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void TMSTreeView::FullExpand() {
    for (TMSTreeNode* node = FItems.GetFirstNode(); node; node = node->GetNextSibling())
        node->Expand(true);
}

bool TMSTreeView::AlphaSort() {
    return CustomSort(nullptr, 0);
}

bool TMSTreeView::CustomSort(const TTVSortProc& SortProc, std::intptr_t Data) {
    return FItems.SortAll(SortProc, Data);
}

void TMSTreeView::SetSortType(TSortType Value) {
    if (Value == FSortType)
        return;
    FSortType = Value;
    SortTypeChanged();
}

void TMSTreeView::SetSelectedState(TMSTreeNode* Node, bool Value) {
    TMSTreeSelection::SetSelectedState(Node, Value);
}

void TMSTreeView::SetFocusedState(TMSTreeNode* Node, bool Value) {
    TMSTreeSelection::SetFocusedState(Node, Value);
}

QMenu* TMSTreeView::PopupMenu() const {
    return FPopupMenu;
}

void TMSTreeView::SetPopupMenu(QMenu* Value) {
    FPopupMenu = Value;
}

bool TMSTreeView::IsEditing() const {
    return FEditor != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Look. Qt never re-creates the control's window: a change of border, colour or 3-D look is
// made on the living widget, so the nodes, the top row, the caret and the indent stay as they
// are, with the same node objects.

void TMSTreeView::SetIndent(int Value) {
    // Clamped before the comparison, so a negative value on an indent of 0 changes nothing.
    Value = std::max(Value, 0);
    if (Value == FIndent)
        return;
    FIndent = Value;
    // The widest row depends on the indent, and UpdateScrollBars takes the horizontal range from
    // it, so the old width must not survive.
    FMaxRowWidth = 0;
    ShapeChanged();
}

void TMSTreeView::SetImages(TImageList* Value) {
    if (FImages)
        disconnect(FImages, nullptr, this, nullptr);
    FImages = Value;
    if (Value) {
        connect(Value, &TImageList::Changed, this, [this] { ShapeChanged(); });
        // The end of a list alters row height and label positions as much as a change in it does,
        // so the layout is worked out again.
        connect(Value, &QObject::destroyed, this, [this] { ShapeChanged(); });
    }
    ShapeChanged();
}

void TMSTreeView::SetStateImages(TImageList* Value) {
    if (FStateImages)
        disconnect(FStateImages, nullptr, this, nullptr);
    FStateImages = Value;
    if (Value) {
        connect(Value, &TImageList::Changed, this, [this] { ShapeChanged(); });
        connect(Value, &QObject::destroyed, this, [this] { ShapeChanged(); });
    }
    ShapeChanged();
}

void TMSTreeView::SetShowLines(bool Value) {
    FShowLines = Value;
    viewport()->update();
}

void TMSTreeView::SetShowRoot(bool Value) {
    FShowRoot = Value;
    // Unlike lines and buttons, which only need a repaint, this shifts every row by one indent
    // column.
    ShapeChanged();
}

void TMSTreeView::SetShowButtons(bool Value) {
    FShowButtons = Value;
    viewport()->update();
}

void TMSTreeView::SetHideSelection(bool Value) {
    FHideSelection = Value;
    viewport()->update();
}

void TMSTreeView::SetBorderStyle(TBorderStyle Value) {
    FBorderStyle = Value;
    ApplyFrame();
}

void TMSTreeView::SetColor(const TColor& Value) {
    FColor = Value;
    QPalette pal = palette();
    // An invalid colour means the default. It is read from the application's palette because the
    // control's own may still hold a colour set earlier.
    pal.setColor(QPalette::Base,
                 Value.isValid() ? Value : QApplication::palette(this).color(QPalette::Base));
    setPalette(pal);
    viewport()->update();
}

void TMSTreeView::SetCtl3D(bool Value) {
    FCtl3D = Value;
    ApplyFrame();
}

void TMSTreeView::ApplyFrame() {
    // No border wins over the 3-D look; FCtl3D is still remembered and takes effect when a border
    // returns.
    if (FBorderStyle == bsNone) {
        setFrameStyle(QFrame::NoFrame);
    } else if (FCtl3D) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
}

int TMSTreeView::RowHeight() const {
    const int text = fontMetrics().height() + 4;
    const int image = FImages ? FImages->Height() + 2 : 0;
    const int state = FStateImages ? FStateImages->Height() + 2 : 0;
    // The tallest part decides: a font height of 16 asks for 20 and an image height of 32 for 34,
    // so rows are 34 high. The floor of 8 also keeps the divisions by the row height valid.
    return std::max({text, image, state, 8});
}

int TMSTreeView::VisibleRowCount() {
    return PageRows();
}

int TMSTreeView::PageRows() const {
    // Only whole rows count: a height of 97 with rows of 20 gives 4. A view lower than one row
    // still counts as 1, so page steps and scroll limits stay usable.
    return std::max(1, viewport()->height() / RowHeight());
}

QString TMSTreeView::DisplayText(const TMSTreeNode* Node) const {
    const std::string& text = Node->Text();
    if (text.size() < kTextBufferSize)
        return QString::fromStdString(text);
    // Cut to the buffer, at a character boundary.
    std::size_t cut = kTextBufferSize - 1;
    // UTF-8 continuation bytes have the form 10xxxxxx. While the first byte left out is one of
    // these, the cut lies inside a character and moves back, so that character is dropped whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(cut));
}

bool TMSTreeView::ShowsHighlight() const {
    // Focus in the label editor counts as focus in the tree, and a drag keeps the highlight even
    // when focus is elsewhere.
    return !FHideSelection || hasFocus() || (FEditor && FEditor->hasFocus()) || FDragging;
}

// ---------------------------------------------------------------------------------------------
// Rows and scrolling

const std::vector<TMSTreeNode*>& TMSTreeView::Rows() {
    // The rows are rebuilt lazily: changes only clear FRowsValid, so a long series of them costs
    // one walk at the next use. The walk goes depth first and enters expanded nodes only.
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
    // If the top node is nil or no longer in the list, the view falls back to row 0.
    FTopRow = 0;
    if (top) {
        const auto found = std::find(FRows.begin(), FRows.end(), top);
        if (found != FRows.end())
            FTopRow = static_cast<int>(found - FRows.begin());
    }
    FTopNode = FRows.empty() ? nullptr : FRows[static_cast<std::size_t>(FTopRow)];
    return FRows;
}

int TMSTreeView::RowOf(TMSTreeNode* Node) {
    if (!Node)
        return -1;
    const auto& rows = Rows();
    // A linear search over the visible rows; avoid calling it once per node in a loop over a large
    // tree.
    const auto found = std::find(rows.begin(), rows.end(), Node);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

TMSTreeNode* TMSTreeView::RowAt(int Y) {
    const auto& rows = Rows();
    // Tested first because integer division rounds towards zero: -5 / 20 is 0 and would hit the
    // top row.
    if (Y < 0)
        return nullptr;
    const std::size_t row = static_cast<std::size_t>(FTopRow + Y / RowHeight());
    return row < rows.size() ? rows[row] : nullptr;
}

int TMSTreeView::TopRow() {
    Rows();
    return FTopRow;
}

TMSTreeView::TRowGeometry TMSTreeView::Geometry(TMSTreeNode* Node, int Row) const {
    TRowGeometry g;
    const int h = RowHeight();
    // Rows scrolled off above get a negative top.
    const int top = (Row - FTopRow) * h;
    g.Row = QRect(0, top, viewport()->width(), h);
    const int x0 = kLeftMargin - horizontalScrollBar()->value();
    // With FShowRoot on, a node of Level 2 has 3 columns: its button sits in the third, 2 *
    // FIndent from x0, and its content starts at 3 * FIndent. With it off, a node of Level 0 has
    // no column, Column is -1 and Button stays empty.
    const int columns = Node->Level() + (FShowRoot ? 1 : 0);
    g.Column = columns - 1;
    if (columns > 0)
        g.Button = QRect(x0 + (columns - 1) * FIndent, top, FIndent, h);
    int x = x0 + columns * FIndent;
    // State index 0 means no state image and takes no room, so such a label starts further left.
    if (FStateImages && Node->StateIndex() > 0) {
        g.State = QRect(x, top + (h - FStateImages->Height()) / 2, FStateImages->Width(),
                        FStateImages->Height());
        x += FStateImages->Width();
    }
    // The image column is reserved on each row as soon as there is a list, whatever image the node
    // has.
    if (FImages) {
        g.Icon = QRect(x, top + (h - FImages->Height()) / 2, FImages->Width(), FImages->Height());
        x += FImages->Width() + 1;
    }
    const int textWidth = fontMetrics().horizontalAdvance(DisplayText(Node));
    g.Label = QRect(x, top + 1, textWidth + 2 * kLabelPadding, h - 2);
    return g;
}

void TMSTreeView::ScheduleScrollBars() {
    // Many changes in one go share a single queued update, which runs once control is back in the
    // event loop.
    if (FScrollBarsPending)
        return;
    FScrollBarsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct call to UpdateScrollBars may have done the work meanwhile and cleared the
            // flag.
            if (FScrollBarsPending)
                UpdateScrollBars();
        },
        Qt::QueuedConnection);
}

void TMSTreeView::UpdateScrollBars() {
    // Setting the bars calls back into scrollContentsBy, and a bar that appears or vanishes can
    // resize the viewport and lead here again; the flag stops that inner call, and the size
    // comparison at the end catches up.
    if (FSettingScrollBars)
        return;
    FScrollBarsPending = false;
    const QSize before = viewport()->size();
    const auto& rows = Rows();
    const int page = PageRows();
    const int count = static_cast<int>(rows.size());
    const int maxTop = std::max(0, count - page);
    FSettingScrollBars = true;
    // After rows have gone, the view may stand past the last full page: with 50 rows and 12 to a
    // page, the highest top row is 38.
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

void TMSTreeView::scrollContentsBy(int, int) {
    // While UpdateScrollBars sets range and value, FTopRow is already right; an intermediate bar
    // value must not overwrite it. Only scrolling from outside, such as by the user, moves the top
    // row here.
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

void TMSTreeView::ScrollToRow(int Row) {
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

void TMSTreeView::MakeVisible(TMSTreeNode* Node) {
    const int row = RowOf(Node);
    if (row < 0)
        return;
    // Scrolls no further than needed: a row above the view becomes the top one, a row below
    // becomes the last whole one. With 10 rows to a page and top row 0, row 25 gives top row 16.
    const int page = PageRows();
    if (row < FTopRow)
        ScrollToRow(row);
    else if (row >= FTopRow + page)
        ScrollToRow(row - page + 1);
}

void TMSTreeView::ShowChildren(TMSTreeNode* Node) {
    // After the user opens a folder, as much of its content as fits comes into view, the
    // folder itself staying on screen.
    const int row = RowOf(Node);
    if (row < 0)
        return;
    TMSTreeNode* after = AfterSubtree(Node);
    const int lastRow = after ? RowOf(after) - 1 : static_cast<int>(Rows().size()) - 1;
    const int page = PageRows();
    // With 10 rows to a page and top row 5, a folder in row 12 with 4 children ends in row 16, so
    // the top becomes 7. With 30 children it ends in row 42, and the minimum holds the folder
    // itself at the top, in row 12.
    if (lastRow >= FTopRow + page)
        ScrollToRow(std::min(row, lastRow - page + 1));
}

void TMSTreeView::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollBars();
    if (FEditor)
        PlaceEditor();
}

// ---------------------------------------------------------------------------------------------
// The caret and expansion, as the native control moves them

bool TMSTreeView::MoveCaret(TMSTreeNode* Node, bool Force) {
    // The result is false only when the move was refused or its target vanished; already being
    // there counts as success and reports nothing. With Force, a refusal is ignored, and a
    // vanished target leaves the tree without a caret.
    if (Node == FCaret)
        return true;
    TNodeGuard guard(*this, Node);
    if (Node && HiddenUnder(Node)) {
        // Opening the parents runs the expansion handlers, which may delete the target; the guard
        // notices.
        RevealNode(Node);
        if (!guard.Node && !Force)
            return false;
    }
    // Under suspension the program is not asked and the move counts as allowed.
    const bool allowed = FChangeSuspended > 0 || CanChange(guard.Node);
    if (!allowed && !Force)
        return false;
    if (Node && !guard.Node && !Force)
        return false;
    Node = guard.Node;
    // Read only now, because the handlers called above may have moved the caret themselves.
    TMSTreeNode* old = FCaret;
    if (Node == old)
        return true;
    // First the plain single-selection picture is drawn; CaretMoved then corrects the highlights
    // when MultiSelect is on, so it has to come after both steps.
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
    // OnChange may have moved the caret on or deleted the node; only a caret still on the target
    // is scrolled to.
    if (FCaret && FCaret == guard.Node)
        MakeVisible(FCaret);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, FCaret ? QString::fromStdString(FCaret->Text())
                                                       : QString());
        QAccessible::updateAccessibility(&event);
        // The caret's row is what a screen reader reads out as the user moves.
        if (FCaret && hasFocus()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(AccessibleRowOf(this, FCaret));
            QAccessible::updateAccessibility(&focus);
        }
    }
    return true;
}

void TMSTreeView::RevealNode(TMSTreeNode* Node) {
    std::vector<TMSTreeNode*> closed;
    for (TMSTreeNode* node = Node->Parent(); node; node = node->Parent())
        if (!node->Expanded())
            closed.push_back(node);
    TNodeGuard guard(*this, Node);
    // The list runs from the innermost parent outwards and is opened in reverse: for C inside B
    // inside A, both closed, A opens first and then B. It stops when a handler has deleted the
    // target. A handler may also refuse, which leaves the target hidden.
    for (auto it = closed.rbegin(); it != closed.rend() && guard.Node; ++it) {
        TNodeGuard step(*this, *it);
        UserExpand(step.Node, true);
    }
}

void TMSTreeView::CaretOffHidden() {
    if (TMSTreeNode* hidden = HiddenUnder(FCaret))
        MoveCaret(hidden);
}

void TMSTreeView::UserExpand(TMSTreeNode* Node, bool DoExpand) {
    // HasChildren may be true for a node that holds none yet, which lets OnExpanding fill it on
    // demand; if it is still empty after the question, nothing opens.
    if (!Node || !Node->HasChildren() || Node->Expanded() == DoExpand)
        return;
    TNodeGuard guard(*this, Node);
    if (!(DoExpand ? CanExpand(Node) : CanCollapse(Node)) || !guard.Node)
        return;
    // The handler may have filled, emptied or opened the node itself.
    if (Node->Expanded() == DoExpand || (DoExpand && !Node->GetFirstChild()))
        return;
    // The bit is set before ShapeChanged, which reads the new state to find a caret hidden by a
    // collapse. Moving that caret runs the change handlers, so the guard is tested again
    // afterwards.
    TMSTreeShape::SetExpandedBit(Node, DoExpand);
    ShapeChanged();
    if (!guard.Node)
        return;
    if (DoExpand)
        Expand(Node);
    else
        Collapse(Node);
    // Done after OnExpanded, so that children added by its handler are counted as well.
    if (DoExpand && guard.Node)
        ShowChildren(Node);
}

void TMSTreeView::UserExpandAll(TMSTreeNode* Node) {
    // The whole subtree, reading the shape again after each step: an expansion handler may
    // fill a folder on the way.
    TNodeGuard top(*this, Node);
    TNodeGuard node(*this, Node);
    while (node.Node && top.Node) {
        UserExpand(node.Node, true);
        if (!node.Node || !top.Node)
            return;
        // A folder that was refused or stayed empty is not entered; the walk goes on beside it.
        if (node.Node->Expanded() && node.Node->GetFirstChild()) {
            node.Node = node.Node->GetFirstChild();
            continue;
        }
        // Climbs to the nearest ancestor with a next sibling and ends on reaching the starting
        // node, so the walk never leaves its subtree.
        TMSTreeNode* n = node.Node;
        while (n != top.Node && !n->GetNextSibling())
            n = n->Parent();
        if (n == top.Node)
            return;
        node.Node = n->GetNextSibling();
    }
}
