// Drawing the rows, the drag image of one row, and tooltips.
#include "treeview/MSTreeViewPrivate.h"
#include "treeview/PlainText.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QToolTip>

using namespace mstreeview;

// ---------------------------------------------------------------------------------------------
// Painting

void TMSTreeView::paintEvent(QPaintEvent* Event) {
    QPainter painter(viewport());
    const auto& rows = Rows();
    const int h = RowHeight();
    const QRect area = Event->rect();
    const int count = static_cast<int>(rows.size());
    // Only rows touching the damaged area are drawn. With rows 18 high, FTopRow 5 and an area from
    // 40 to 75, 40/18 is 2 and 75/18 is 4, so rows 7 to 9 are painted, partly covered ones
    // included.
    const int first = FTopRow + std::max(0, area.top() / h);
    const int last = std::min(count - 1, FTopRow + area.bottom() / h);
    // PaintRow raises FMaxRowWidth as it meets wider rows. The old value is kept to notice that
    // afterwards, and the scroll bars are scheduled rather than changed in the middle of painting.
    const int widest = FMaxRowWidth;
    for (int row = first; row <= last; ++row)
        PaintRow(painter, rows[static_cast<std::size_t>(row)], row);
    if (FMaxRowWidth != widest || FScrollBarsPending)
        ScheduleScrollBars();
}

namespace {

// Dotted lines on even pixels, so that the dots of neighbouring rows line up.
void DottedVertical(QPainter& Painter, int X, int Y1, int Y2) {
    // An odd start moves on by one: 7 begins at 8. This also holds for the negative coordinates of
    // a scrolled view, where -3 begins at -2.
    for (int y = Y1 + ((Y1 & 1) ? 1 : 0); y <= Y2; y += 2)
        Painter.drawPoint(X, y);
}

void DottedHorizontal(QPainter& Painter, int X1, int X2, int Y) {
    for (int x = X1 + ((X1 & 1) ? 1 : 0); x <= X2; x += 2)
        Painter.drawPoint(x, Y);
}

// Between the background and the text, so the lines show on a light palette and a dark one
// alike, and stay quieter than the text.
QColor LineColour(const QPalette& Palette) {
    const QColor base = Palette.color(QPalette::Base);
    const QColor text = Palette.color(QPalette::Text);
    // 55 parts of the background to 45 of the text: a white base of 255 and black text of 0 give
    // 2805 / 20 = 140.
    const auto mix = [](int A, int B) { return (A * 11 + B * 9) / 20; };
    return QColor(mix(base.red(), text.red()), mix(base.green(), text.green()),
                  mix(base.blue(), text.blue()));
}

// A square with a plus (collapsed) or a minus (expanded), in the palette's colours.
void ExpandButton(QPainter& Painter, const QRect& Box, bool Expanded, const QPalette& Palette) {
    Painter.fillRect(Box, Palette.brush(QPalette::Base));
    Painter.setPen(LineColour(Palette));
    // drawRect with a one pixel pen reaches one pixel past the rectangle's width and height, so
    // the outline is shrunk to stay inside Box.
    Painter.drawRect(Box.adjusted(0, 0, -1, -1));
    Painter.setPen(Palette.color(QPalette::Text));
    const int cx = Box.left() + Box.width() / 2;
    const int cy = Box.top() + Box.height() / 2;
    // A box of 9 gives an arm of 2 and a sign 5 pixels wide. The lower limit keeps a sign visible
    // in very small boxes.
    const int arm = std::max(1, Box.width() / 2 - 2);
    Painter.drawLine(cx - arm, cy, cx + arm, cy);
    if (!Expanded)
        Painter.drawLine(cx, cy - arm, cx, cy + arm);
}

} // namespace

void TMSTreeView::PaintRow(QPainter& Painter, TMSTreeNode* Node, int Row) {
    const TRowGeometry g = Geometry(Node, Row);
    QStyle* style = this->style();
    // Scrolling right moves the columns left, so the lines and buttons stay aligned with the rest
    // of the row.
    const int x0 = kLeftMargin - horizontalScrollBar()->value();
    const int middle = g.Row.top() + g.Row.height() / 2;
    const auto columnCentre = [&](int Column) { return x0 + Column * FIndent + FIndent / 2; };

    if (FShowLines && g.Column >= 0) {
        Painter.setPen(LineColour(palette()));
        const int cx = columnCentre(g.Column);
        const int right = g.Button.right();
        DottedHorizontal(Painter, cx, right, middle);
        // The upper half joins the row to a sibling or parent above; the first root has neither
        // and its line starts at the middle.
        if (Node->GetPrevSibling() || Node->Parent())
            DottedVertical(Painter, cx, g.Row.top(), middle);
        if (Node->GetNextSibling())
            DottedVertical(Painter, cx, middle, g.Row.bottom());
        // When the roots have no column of their own, the others shift left by one: an ancestor at
        // level 1 lands in column 0, and a root gets -1 and is skipped.
        const int shift = FShowRoot ? 0 : -1;
        for (TMSTreeNode* a = Node->Parent(); a; a = a->Parent()) {
            const int column = a->Level() + shift;
            // An ancestor with a later sibling has a line that must run through this row to reach
            // it.
            if (column >= 0 && a->GetNextSibling())
                DottedVertical(Painter, columnCentre(column), g.Row.top(), g.Row.bottom());
        }
    }

    // Drawn after the lines, because the button's fill has to cover the joint beneath it.
    if (FShowButtons && Node->HasChildren() && g.Column >= 0) {
        // Odd sides, so the sign sits on the line's centre.
        const int side = std::min({g.Button.width(), g.Button.height(), 9}) | 1;
        const QRect box(columnCentre(g.Column) - side / 2, middle - side / 2, side, side);
        ExpandButton(Painter, box, Node->Expanded(), palette());
    }

    if (!g.State.isNull())
        FStateImages->Draw(Painter, g.State.x(), g.State.y(), Node->StateIndex());
    if (FImages) {
        // The native control asks for the image it is about to draw.
        int index;
        // The index is read after the handler returns, so an index the handler sets on the node is
        // used in this same paint.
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
        // Without focus the highlight takes the style's inactive look, except during a drag or on
        // the drop target, which must stay easy to see.
        if (!hasFocus() && !FDragging && !Node->DropTarget())
            option.state &= ~QStyle::State_Active;
        option.showDecorationSelected = true;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &Painter, this);
    }
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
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
    // Label.right() is relative to the scrolled viewport, so the scroll offset is added back: a
    // right edge of 199 at offset 50 gives 199 + 1 + 50 + 4 = 254. Painting only ever raises the
    // value; event() resets it.
    FMaxRowWidth = std::max(FMaxRowWidth, g.Label.right() + 1 + horizontalScrollBar()->value() + 4);
}

QPixmap TMSTreeView::RowPixmap(TMSTreeNode* Node) {
    // A node without a row borrows row 0. That does no harm, since only horizontal positions are
    // taken from the geometry.
    const int row = std::max(RowOf(Node), 0);
    const TRowGeometry g = Geometry(Node, row);
    const int left = FImages ? g.Icon.left() : g.Label.left();
    const QSize size(g.Label.right() + 1 - left, RowHeight());
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels: at a ratio of 2, a row of 100 by 18 becomes 200 by 36,
    // while the painter below keeps working in logical units.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(palette().color(QPalette::Base));
    QPainter painter(&pixmap);
    const int top = (RowHeight() - (FImages ? FImages->Height() : 0)) / 2;
    if (FImages)
        FImages->Draw(painter, 0, top,
                      Node->Selected() ? Node->SelectedIndex() : Node->ImageIndex());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(
        QRect(g.Label.left() - left + kLabelPadding, 0, g.Label.width(), size.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, DisplayText(Node));
    return pixmap;
}

// ---------------------------------------------------------------------------------------------
// ---------------------------------------------------------------------------------------------
// Qt events

bool TMSTreeView::event(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        // Widths measured with the old font or style no longer apply, and as painting never lowers
        // the value, a smaller font would otherwise keep the old scroll width.
        FMaxRowWidth = 0;
        ShapeChanged();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::event(Event);
}

bool TMSTreeView::viewportEvent(QEvent* Event) {
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        TMSTreeNode* node = GetNodeAt(help->pos().x(), help->pos().y());
        // The tips are tried in order: the full text of a clipped row, the text from OnRowHint,
        // then the control's own hint. The first that applies ends the search.
        if (FToolTips && node && !node->Text().empty()) {
            const TRowGeometry g = Geometry(node, RowOf(node));
            // The full text of a row that does not fit, as a native tree offers it.
            if (g.Label.left() < 0 || g.Label.right() >= viewport()->width()) {
                QString text = QString::fromStdString(node->Text());
                if (text.size() > kMaxTipLength) {
                    int cut = kMaxTipLength;
                    // Lengths count UTF-16 units, so the limit may fall inside a surrogate pair.
                    // If unit 79 is the first half of one, the cut moves back to 78 and the whole
                    // character is dropped.
                    if (text.at(cut - 1).isHighSurrogate())
                        --cut;
                    text.truncate(cut);
                }
                ShowPlainToolTip(help->globalPos(), text, viewport(), g.Label);
                return true;
            }
        }
        if (OnRowHint && node) {
            std::string hint;
            OnRowHint(this, node, hint);
            if (!hint.empty()) {
                // Plain text, whatever it holds: it may come from a server.
                ShowPlainToolTip(help->globalPos(), QString::fromStdString(hint), viewport(),
                                 Geometry(node, RowOf(node)).Row);
                return true;
            }
        }
        if (FShowHint && !FHint.isEmpty()) {
            QToolTip::showText(help->globalPos(), FHint, viewport());
            return true;
        }
        // With nothing to say here, a tip still showing from another row is taken down.
        QToolTip::hideText();
        Event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(Event);
}
