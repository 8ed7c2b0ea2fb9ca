/*
 * Draws the tree's small pictures in code and loads the program's icon from image resources. Each
 * picture has a function that paints it in the same small coordinate system; Painter maps an image
 * number to that function, DrawTreeImage runs it on a transparent pixmap scaled for the screen,
 * and TreeImage collects several scales into one icon. The link state pictures begin with Frame
 * and paint their mark over it, so they look like one family.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <functional>

namespace {

const QColor FrameGrey(128, 128, 128);
const QColor PlusGrey(112, 112, 112);
const QColor FolderFill(240, 200, 90);
const QColor FolderBack(222, 176, 64);
const QColor FolderLine(150, 110, 30);

// Round ends and joins suit the short strokes here, and they also let a single point show as a
// dot.
QPen Pen(const QColor& Color, qreal Width) {
    QPen pen(Color, Width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

enum class TPathEnd { Closed, Open };

// The lines through Points, in order, back to the first point unless End is Open.
QPainterPath PathThrough(std::initializer_list<QPointF> Points, TPathEnd End = TPathEnd::Closed) {
    // The first point starts the path and the later ones draw lines to it in turn. Without points
    // the path stays empty.
    QPainterPath path;
    for (const QPointF& point : Points) {
        if (path.elementCount() == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    if (End == TPathEnd::Closed)
        path.closeSubpath();
    return path;
}

// The square frame that every link state shares.
void Frame(QPainter& P) {
    P.setPen(Pen(FrameGrey, 1));
    P.setBrush(Qt::white);
    // The half units put the middle of a one unit line on the middle of a pixel, so at a ratio of
    // 1 the edges cover whole pixels and stay sharp under antialiasing. The frame's centre is 2.5
    // + 5.5 = 8 both ways, and the cross, plus and bar are centred there too.
    P.drawRect(QRectF(2.5, 2.5, 11, 11));
}

void Tick(QPainter& P) {
    Frame(P);
    P.setPen(Pen(Qt::black, 1.8));
    P.drawPolyline(QPolygonF({QPointF(4.8, 8.2), QPointF(7, 10.5), QPointF(11.2, 5.3)}));
}

void Cross(QPainter& P) {
    Frame(P);
    P.setPen(Pen(QColor(210, 30, 30), 1.8));
    P.drawLine(QPointF(5.2, 5.2), QPointF(10.8, 10.8));
    P.drawLine(QPointF(10.8, 5.2), QPointF(5.2, 10.8));
}

void Plus(QPainter& P) {
    Frame(P);
    P.setPen(Pen(PlusGrey, 1.4));
    P.drawLine(QPointF(8, 5.8), QPointF(8, 10.2));
    P.drawLine(QPointF(5.8, 8), QPointF(10.2, 8));
}

// A "no entry" bar: the site turned the check away.
void Bar(QPainter& P) {
    Frame(P);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(230, 120, 0));
    P.drawRoundedRect(QRectF(4.5, 6.6, 7, 2.8), 0.8, 0.8);
}

void Page(QPainter& P) {
    // The outline cuts off the upper right corner; the polyline drawn last adds the fold that
    // belongs to the cut.
    const QPainterPath page =
        PathThrough({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}});
    P.setPen(Pen(FrameGrey, 1));
    P.setBrush(Qt::white);
    P.drawPath(page);
    P.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 4.5), QPointF(12.5, 4.5)}));
}

void FolderClosed(QPainter& P) {
    const QPainterPath tab = PathThrough({{1.5, 4.5}, {1.5, 3}, {6, 3}, {7.5, 4.5}});
    P.setPen(Pen(FolderLine, 1));
    P.setBrush(FolderBack);
    P.drawPath(tab);
    // The body comes after the tab and covers its lower edge, so the two read as one folder.
    P.setBrush(FolderFill);
    P.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
    P.setPen(Pen(QColor(255, 236, 170), 1));
    P.drawLine(QPointF(2.5, 5.8), QPointF(13.5, 5.8));
}

void FolderOpen(QPainter& P) {
    // A brush fills an open path as if it were closed; what Open leaves out is the outline from
    // the last point back to the first. The front drawn afterwards covers most of that slanting
    // edge.
    const QPainterPath back = PathThrough(
        {{1.5, 13.5}, {1.5, 3}, {6, 3}, {7.5, 4.5}, {12.5, 4.5}, {12.5, 6.5}}, TPathEnd::Open);
    P.setPen(Pen(FolderLine, 1));
    P.setBrush(FolderBack);
    P.drawPath(back);
    const QPainterPath front = PathThrough({{1.5, 13.5}, {4, 7}, {15, 7}, {12.5, 13.5}});
    P.setBrush(FolderFill);
    P.drawPath(front);
}

void Drive(QPainter& P) {
    P.setPen(Pen(QColor(90, 90, 90), 1));
    P.setBrush(QColor(200, 200, 205));
    P.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(40, 180, 60));
    P.drawRect(QRectF(11, 8, 2, 1.5));
    P.setBrush(QColor(130, 130, 135));
    P.drawRect(QRectF(3.5, 8, 5, 1.5));
}

void Hourglass(QPainter& P) {
    P.setPen(Pen(QColor(70, 70, 70), 1.2));
    P.drawLine(QPointF(3.5, 1.8), QPointF(12.5, 1.8));
    P.drawLine(QPointF(3.5, 14.2), QPointF(12.5, 14.2));
    // The sides cross from top to bottom through a waist at height 8 that is 1.4 units wide, from
    // 7.3 to 8.7. The sand below has to stay within this shape.
    const QPainterPath glass =
        PathThrough({{4.5, 2}, {11.5, 2}, {8.7, 8}, {11.5, 14}, {4.5, 14}, {7.3, 8}});
    P.setPen(Pen(QColor(70, 70, 70), 1));
    P.setBrush(QColor(225, 240, 255));
    P.drawPath(glass);
    // Sand: a little left above, a heap below, a thin stream between.
    const QColor sand(214, 160, 40);
    P.setPen(Qt::NoPen);
    P.setBrush(sand);
    P.drawPolygon(QPolygonF({QPointF(6.4, 5), QPointF(9.6, 5), QPointF(8, 7.6)}));
    P.drawPolygon(QPolygonF({QPointF(5.2, 13.4), QPointF(10.8, 13.4), QPointF(8, 10.2)}));
    P.setPen(Pen(sand, 0.8));
    P.drawLine(QPointF(8, 7.6), QPointF(8, 11));
}

void Globe(QPainter& P) {
    P.setPen(Pen(QColor(30, 90, 170), 1));
    P.setBrush(QColor(120, 180, 240));
    P.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    P.setBrush(Qt::NoBrush);
    P.drawEllipse(QRectF(5, 1.5, 6, 13));
    P.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    P.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
}

void Magnifier(QPainter& P) {
    P.setPen(Pen(QColor(60, 60, 60), 1.2));
    P.setBrush(QColor(215, 235, 250));
    P.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    P.setPen(Pen(QColor(60, 60, 60), 2.4));
    // The lens has its centre at (6, 6) and a radius of 4.5, so its rim meets the diagonal near
    // 9.2. Starting the thick handle at 9.5 makes it touch the rim without running into the glass.
    P.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
}

void Information(QPainter& P) {
    P.setPen(Pen(QColor(30, 80, 160), 1));
    P.setBrush(QColor(60, 120, 210));
    P.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    P.setPen(Pen(Qt::white, 1.8));
    P.drawLine(QPointF(8, 7), QPointF(8, 11.5));
    // The dot of the "i": with a round pen a point becomes a disc 1.8 units across.
    P.drawPoint(QPointF(8, 4.6));
}

void Bin(QPainter& P) {
    P.setPen(Pen(QColor(80, 80, 80), 1));
    P.setBrush(QColor(190, 195, 200));
    P.drawRect(QRectF(4.5, 4.5, 7, 10));
    P.drawLine(QPointF(2.5, 3.5), QPointF(13.5, 3.5));
    P.drawLine(QPointF(6.5, 2), QPointF(9.5, 2));
    P.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 12.5));
    P.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
}

// The position in the table is the image number: 0 is Frame, 8 Hourglass, 13 Bar. Inserting an
// entry in the middle would renumber the later ones, and an entry too few would leave an empty
// function that throws when called. Index is not checked here; DrawTreeImage does that first.
const std::function<void(QPainter&)>& Painter(int Index) {
    static const std::function<void(QPainter&)> painters[TreeImageCount] = {
        Frame, Tick,      Cross, Plus,      Page,        FolderClosed, FolderOpen,
        Drive, Hourglass, Globe, Magnifier, Information, Bin,          Bar};
    return painters[Index];
}

} // namespace

QPixmap DrawTreeImage(int Index, qreal DevicePixelRatio) {
    // A ratio of zero or less counts as 1, so the pixmap is not empty and the painter can work on
    // it.
    const qreal ratio = DevicePixelRatio > 0 ? DevicePixelRatio : 1;
    const int side = qRound(TreeImageSize * ratio);
    QPixmap pixmap(side, side);
    // Has to be set before the painter starts, so that the drawing functions can use the same
    // units at any ratio.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // An unknown number gives a fully transparent picture of the normal size, so the caller's
    // layout does not change.
    if (Index < 0 || Index >= TreeImageCount)
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Painter(Index)(painter);
    return pixmap;
}

QIcon TreeImage(int Index) {
    QIcon icon;
    // Several scales are drawn ahead, so that the icon can pick a sharp one for the screen instead
    // of enlarging the smallest.
    for (const qreal ratio : {1.0, 1.5, 2.0, 3.0})
        icon.addPixmap(DrawTreeImage(Index, ratio));
    return icon;
}

QIcon ProgramIcon() {
    QIcon icon;
    // Each size needs a resource of that name: 16 stands for ":/icons/mosswick-16.png".
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/mosswick-%1.png").arg(size), QSize(size, size));
    return icon;
}
