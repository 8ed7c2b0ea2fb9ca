/*
 * Keeps icons in order under zero-based indexes and paints one into a rectangle of the list's
 * fixed width and height; a change to the list emits Changed, while an index out of range is
 * ignored without a signal.
 */
#include "treeview/MSTreeView.h"

#include <QPainter>

TImageList::TImageList(QObject* Parent, int Width, int Height)
    : QObject(Parent), FWidth(Width), FHeight(Height) {}

int TImageList::Add(const QPixmap& Image) {
    return AddIcon(QIcon(Image));
}

int TImageList::AddIcon(const QIcon& Icon) {
    FImages.push_back(Icon);
    emit Changed();
    return Count() - 1;
}

void TImageList::Replace(int Index, const QIcon& Icon) {
    if (Index < 0 || Index >= Count())
        return;
    FImages[static_cast<std::size_t>(Index)] = Icon;
    emit Changed();
}

void TImageList::Delete(int Index) {
    if (Index < 0 || Index >= Count())
        return;
    // Every icon behind Index moves down by one, so indexes held elsewhere may need adjusting:
    // after Delete(1), the icon that was 3 is found at 2.
    FImages.erase(FImages.begin() + Index);
    emit Changed();
}

void TImageList::Clear() {
    FImages.clear();
    emit Changed();
}

QIcon TImageList::Icon(int Index) const {
    if (Index < 0 || Index >= Count())
        return {};
    return FImages[static_cast<std::size_t>(Index)];
}

void TImageList::Draw(QPainter& Painter, int X, int Y, int Index, bool Enabled) const {
    if (Index < 0 || Index >= Count())
        return;
    // QIcon picks the pixmap that fits the painter's device pixel ratio.
    FImages[static_cast<std::size_t>(Index)].paint(&Painter, QRect(X, Y, FWidth, FHeight),
                                                   Qt::AlignCenter,
                                                   Enabled ? QIcon::Normal : QIcon::Disabled);
}
