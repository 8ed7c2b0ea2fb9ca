#include "app/HelpPanel.h"

#include <QPainter>

namespace {

constexpr int SmallestPixelSize = 7;
constexpr int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

QString THelpLabel::DisplayText() const {
    QString shown = text();
    shown.remove('\r');
    return shown;
}

int THelpLabel::FittingPixelSize() const {
    const QRect area = contentsRect();
    const QString shown = DisplayText();
    QFont font = this->font();
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    for (; size > SmallestPixelSize; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).boundingRect(area, Flags, shown).height() <= area.height())
            break;
    }
    return size;
}

void THelpLabel::paintEvent(QPaintEvent* /*Event*/) {
    QPainter painter(this);
    QFont font = this->font();
    font.setPixelSize(FittingPixelSize());
    painter.setFont(font);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Flags, DisplayText());
}
