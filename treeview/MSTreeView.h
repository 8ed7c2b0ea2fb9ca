#pragma once

// The multi-select tree control: a Qt widget that draws the nodes of its own TMSTreeNodes and
// stands in for a native tree control. It keeps the caret, the expand state, the scroll
// position and the in-place editor, turns mouse and keys into the control's notifications
// (OnChanging, OnExpanding, OnEditing, ...) in a native tree's order, and keeps the
// multi-selection beside the caret (TMSTreeSelection holds its rules).

#include "treeview/MSTreeNode.h"
#include "treeview/MSTreeSelection.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QContextMenuEvent>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDrag;
class QDropEvent;
class QLineEdit;
class QMenu;
class QPainter;
class QTimer;

enum TMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// Modifier keys and mouse buttons held with an input event.
enum TShiftFlag : unsigned {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
using TShiftState = unsigned;

// The shift state of an input event: the modifier keys held and, for the mouse, the buttons.
inline TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers,
                           Qt::MouseButtons Buttons = Qt::NoButton) {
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

enum TDragState { dsDragEnter = 0, dsDragLeave = 1, dsDragMove = 2 };
enum TDragMode { dmManual = 0, dmAutomatic = 1 };
enum TBorderStyle { bsNone = 0, bsSingle = 1 };

// A colour of the control; an invalid colour means the window colour of the current style.
using TColor = QColor;

// An ordered list of small images (16 x 16 unless told otherwise), referred to by index from
// the nodes' ImageIndex and SelectedIndex. Icons keep all their resolutions, so rows stay sharp
// on high-density screens. Controls that show the list repaint when it changes.
class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* Parent = nullptr, int Width = 16, int Height = 16);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return static_cast<int>(FImages.size()); }

    // Each returns the index of the new image.
    int Add(const QPixmap& Image);
    int AddIcon(const QIcon& Icon);
    void Replace(int Index, const QIcon& Icon);
    void Delete(int Index);
    void Clear();

    // A null icon for an index outside the list.
    QIcon Icon(int Index) const;
    // Draws image Index at (X, Y) in the list's size; nothing for an index outside the list.
    void Draw(QPainter& Painter, int X, int Y, int Index, bool Enabled = true) const;

signals:
    void Changed();

private:
    int FWidth;
    int FHeight;
    std::vector<QIcon> FImages;
};

// Event types. Sender is the control, except for OnDeletion, whose Sender is the Items
// collection; drag Source and Target are the widgets a drag came from or went to.
using TNotifyEvent = std::function<void(void* Sender)>;
using TTVChangingEvent = std::function<void(void* Sender, TMSTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = std::function<void(void* Sender, TMSTreeNode* Node)>;
using TTVEditingEvent = std::function<void(void* Sender, TMSTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = std::function<void(void* Sender, TMSTreeNode* Node, std::string& S)>;
using TTVExpandingEvent =
    std::function<void(void* Sender, TMSTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent =
    std::function<void(void* Sender, TMSTreeNode* Node, bool& AllowCollapse)>;
// Something happened to Node: it was expanded, collapsed or deleted, or its image is asked for.
using TTVNodeEvent = std::function<void(void* Sender, TMSTreeNode* Node)>;
using TTVCompareEvent = std::function<void(void* Sender, TMSTreeNode* Node1, TMSTreeNode* Node2,
                                           std::intptr_t Data, int& Compare)>;
using TMouseEvent =
    std::function<void(void* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(void* Sender, TShiftState Shift, int X, int Y)>;
// Key is a Qt::Key code; a handler that sets it to 0 consumes the key.
using TKeyEvent = std::function<void(void* Sender, int& Key, TShiftState Shift)>;
// Key is the typed character; a handler that sets it to 0 consumes it.
using TKeyPressEvent = std::function<void(void* Sender, char32_t& Key)>;
using TStartDragEvent = std::function<void(void* Sender)>;
// The tooltip of the row of Node, as plain text; an empty Hint shows none.
using TTVRowHintEvent = std::function<void(void* Sender, TMSTreeNode* Node, std::string& Hint)>;
using TDragOverEvent = std::function<void(void* Sender, QObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(void* Sender, QObject* Source, int X, int Y)>;
// Target is the widget the drag ended on, nil when it was cancelled.
using TEndDragEvent = std::function<void(void* Sender, QObject* Target, int X, int Y)>;

class TMSTreeView : public QAbstractScrollArea, public TMSTreeViewHost {
    Q_OBJECT
public:
    // The MIME type of a drag started by the control; it carries no data of its own.
    static constexpr const char* DragMimeType = "application/x-mosswick-tree-drag";

    explicit TMSTreeView(QWidget* Parent = nullptr);
    ~TMSTreeView() override;

    // Nodes.
    TMSTreeNodes& Items() { return FItems; }
    const TMSTreeNodes& Items() const { return FItems; }
    // Copies the given collection (shape, texts, data, images, order keys).
    void SetItems(const TMSTreeNodes& Value);

    // The caret node (or, with RightClickSelect, the node of a right click being handled).
    TMSTreeNode* Selected() const;
    // Moves the caret to Value with the selection rules and events; nil leaves no caret.
    void SetSelected(TMSTreeNode* Value);
    TMSTreeNode* TopItem();
    void SetTopItem(TMSTreeNode* Value);
    TMSTreeNode* DropTarget() const;
    void SetDropTarget(TMSTreeNode* Value);
    // The node whose row contains the client point (viewport coordinates); nil elsewhere.
    TMSTreeNode* GetNodeAt(int X, int Y);
    // Where a node's expand button lies (all zero when the node's row is not in the tree).
    TRect ExpandButtonRect(TMSTreeNode* Node);
    void FullExpand();
    bool AlphaSort();
    bool CustomSort(const TTVSortProc& SortProc, std::intptr_t Data);

    // Multi-selection.
    TMSTreeNode* Selections(int Index) const { return FSelection.Selections(Index); }
    int SelectionCount() const override { return FSelection.SelectionCount(); }
    void AddToSelection(TMSTreeNode* Node) { FSelection.AddToSelection(Node); }
    void RemoveFromSelection(TMSTreeNode* Node) override { FSelection.RemoveFromSelection(Node); }
    void ClearSelection() { FSelection.ClearSelection(); }
    bool InSelection(TMSTreeNode* Node) const { return FSelection.InSelection(Node); }
    bool MultiSelect() const { return FSelection.MultiSelect(); }
    void SetMultiSelect(bool Value) { FSelection.SetMultiSelect(Value); }
    bool RightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool Value) { FRightClickSelect = Value; }
    // Sets or clears only the selected (highlight) or focused (focus mark) bit of one node;
    // nothing for nil, no event.
    void SetSelectedState(TMSTreeNode* Node, bool Value);
    void SetFocusedState(TMSTreeNode* Node, bool Value);

    // Look.
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    TImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TImageList* Value);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool Value);
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool Value);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool Value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TColor Color() const { return FColor; }
    void SetColor(const TColor& Value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);

    // Behaviour.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) {
        FDragMode = Value;
        FSelection.AutomaticDrag = Value == dmAutomatic;
    }
    TSortType SortType() const override { return FSortType; }
    void SetSortType(TSortType Value);
    // Tooltips with the full text of a row that does not fit (on unless switched off).
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool Value) { FToolTips = Value; }
    // The control's own hint text, shown as a tooltip while ShowHint is on.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    QString Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }
    // Shown through the context-menu event: a right click, the Menu key and Shift+F10.
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* Value);
    // Whether the in-place label editor is open.
    bool IsEditing() const;

    // The one place where node objects are made.
    std::unique_ptr<TMSTreeNode> CreateNode(TMSTreeNodes& Owner) override;

    // The Can... queries fire their event and answer its Allow (true without a handler); the
    // others fire their event when one is assigned.
    virtual bool CanEdit(TMSTreeNode* Node);
    virtual void Edit(TMSTreeNode* Node, const std::string* Text);
    virtual bool CanChange(TMSTreeNode* Node);
    virtual void Change(TMSTreeNode* Node);
    bool CanExpand(TMSTreeNode* Node) override;
    bool CanCollapse(TMSTreeNode* Node) override;
    void Expand(TMSTreeNode* Node) override;
    void Collapse(TMSTreeNode* Node) override;

    // Events.
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;
    TTVExpandingEvent OnExpanding;
    TTVNodeEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVNodeEvent OnCollapsed;
    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVCompareEvent OnCompare;
    TTVNodeEvent OnDeletion;
    TTVNodeEvent OnGetImageIndex;
    TTVNodeEvent OnGetSelectedIndex;
    // Asked when the pointer rests on a row whose text is not cut off (or while ToolTips is
    // off): the row's own tooltip.
    TTVRowHintEvent OnRowHint;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    // What a screen reader says of a node besides its text (the row's description).
    std::function<QString(const TMSTreeNode* Node)> OnGetAccessibleDescription;
    // Counts the changes of the rows' shape (expanding, adding, deleting, ...), so that a
    // copy of the rows knows when to be made again.
    std::uint64_t ShapeGeneration() const { return FShapeGeneration; }

    // Row geometry, in viewport coordinates.
    int RowHeight() const;
    int VisibleRowCount();

protected:
    // Runs a drag the control started, until its drop or cancel: Qt's own drag loop.
    virtual Qt::DropAction ExecDrag(QDrag* Drag);

    // TMSTreeViewHost: what the nodes tell the control.
    void ClearClickFlags() override;
    void SetNodeDeleting(bool Value) override;
    void NodeDestroying(TMSTreeNode* Node) override;
    void Deletion(TMSTreeNodes& Sender, TMSTreeNode* Node) override;
    void ItemsRemoving(TMSTreeNode* Node) override;
    void ShapeChanged() override;
    void ItemChanged(TMSTreeNode* Node) override;
    void SetRedraw(bool Value) override;
    TMSTreeNode* Caret() const override { return FCaret; }
    void SelectItem(TMSTreeNode* Node) override;
    void SetDropHilite(TMSTreeNode* Node) override;
    bool EditLabel(TMSTreeNode* Node) override;
    TRect ItemRect(TMSTreeNode* Node, bool TextOnly) override;
    bool HasCompareHandler() const override { return static_cast<bool>(OnCompare); }
    int CompareNodes(TMSTreeNode* Node1, TMSTreeNode* Node2, std::intptr_t Data) override;
    bool AlphaSortAll() override;
    void SuspendChangeEvents(bool Suspend) override;

    // Qt.
    bool event(QEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    QSize sizeHint() const override;

private:
    struct TRowGeometry;
    struct TPendingPress;
    class TNodeGuard;

    // Visible rows, rebuilt lazily after a change of shape.
    const std::vector<TMSTreeNode*>& Rows();
    int RowOf(TMSTreeNode* Node);
    TMSTreeNode* RowAt(int Y);
    int TopRow();
    int PageRows() const;
    TRowGeometry Geometry(TMSTreeNode* Node, int Row) const;
    void UpdateScrollBars();
    void ScheduleScrollBars();
    void ScrollToRow(int Row);
    void MakeVisible(TMSTreeNode* Node);
    void ShowChildren(TMSTreeNode* Node);

    // The native control's own operations.
    bool MoveCaret(TMSTreeNode* Node, bool Force = false);
    void UserExpand(TMSTreeNode* Node, bool DoExpand);
    void UserExpandAll(TMSTreeNode* Node);
    void RevealNode(TMSTreeNode* Node);
    void CaretOffHidden();
    void ForgetNode(TMSTreeNode* Node);

    // Pointer, keys, editing, dragging.
    void FinishLeftPress(const QPoint& ReleasePos, TShiftState ReleaseShift);
    void FinishRightPress(const QPoint& ReleasePos, TShiftState ReleaseShift);
    void BeginNativeDrag();
    void RunDrag(TMSTreeNode* Node);
    QPixmap RowPixmap(TMSTreeNode* Node);
    QObject* DragSourceOf(const QDropEvent* Event);
    bool AskDragOver(QObject* Source, const QPoint& Pos, TDragState State);
    void DoDragOver(const QPoint& Pos, bool CanDrop);
    void AutoScrollTick();
    void EndEdit(bool Commit);
    void PlaceEditor();
    bool EditorKey(QKeyEvent* Event);
    // The keys a native tree handles itself: those that move the caret or scroll the rows
    // (MovingKey), and those that open, close and rename nodes (OutlineKey).
    bool NativeKey(int Key, Qt::KeyboardModifiers Modifiers);
    bool MovingKey(int Key, bool Ctrl);
    bool OutlineKey(int Key, bool Ctrl);
    void TypeAhead(const QString& Text);
    void SendContextMenu(QContextMenuEvent::Reason Reason, const QPoint& Pos);
    void PaintRow(QPainter& Painter, TMSTreeNode* Node, int Row);
    void ApplyFrame();
    QString DisplayText(const TMSTreeNode* Node) const;
    bool ShowsHighlight() const;

    TMSTreeNodes FItems{this};
    TMSTreeSelection FSelection;

    // Native state.
    TMSTreeNode* FCaret = nullptr;
    TMSTreeNode* FDropHilite = nullptr;
    TMSTreeNode* FTopNode = nullptr;
    int FTopRow = 0;
    std::vector<TMSTreeNode*> FRows;
    bool FRowsValid = false;
    std::uint64_t FShapeGeneration = 0;
    bool FScrollBarsPending = false;
    bool FSettingScrollBars = false;
    int FMaxRowWidth = 0;
    int FChangeSuspended = 0;
    std::vector<TMSTreeNode**> FGuards;

    // Properties.
    int FIndent = 19;
    QPointer<TImageList> FImages;
    QPointer<TImageList> FStateImages;
    bool FShowLines = true;
    bool FShowRoot = true;
    bool FShowButtons = true;
    bool FHideSelection = true;
    TBorderStyle FBorderStyle = bsSingle;
    TColor FColor;
    bool FCtl3D = true;
    bool FReadOnly = false;
    TDragMode FDragMode = dmManual;
    TSortType FSortType = stNone;
    bool FToolTips = true;
    bool FShowHint = false;
    QString FHint;
    QPointer<QMenu> FPopupMenu;
    bool FRightClickSelect = false;

    // Pointer and dragging.
    std::unique_ptr<TPendingPress> FPress;
    TMSTreeNode* FRightClickNode = nullptr;
    bool FRightClickMark = false;
    TMSTreeNode* FDragNode = nullptr;
    TMSTreeNode* FLastDropTarget = nullptr;
    bool FDragging = false;
    QPoint FDragPos;
    QPointer<QObject> FDragSource;
    bool FDropDone = false;
    QPoint FDropPos;
    QTimer* FAutoScroll = nullptr;
    int FAutoScrollStep = 0;
    bool FMenuFromRelease = false;

    // In-place editing.
    QLineEdit* FEditor = nullptr;
    TMSTreeNode* FEditNode = nullptr;
    QTimer* FEditTimer = nullptr;
    TMSTreeNode* FEditTimerNode = nullptr;
    bool FEnding = false;

    // Type-ahead search.
    QString FSearch;
    qint64 FSearchTime = 0;
};
