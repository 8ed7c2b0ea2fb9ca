#include "app/HelpPanel.h"

#include <QPainter>

const char* const HelpLines[9] = {
    " - Refresh: re-read all links again, removing deleted and adding new favorite links",
    (" - Check all: connect to each link and check if it is still available on the net (or "
     "not) "),
    " - Browse url: open this link in your web browser ",
    " - Item - Rename: rename this item(s) ",
    " - Item - Delete: delete link(s) ",
    " - Item - Copy: copy url to window's clipboard ",
    " - Item - Edit url: modify link url ",
    " - Expand node: expand this tree folder showing it's links ",
    " - Expand node full: expand all folders simulataniously ",
};

QString HelpPanelText() {
    QString text = HelpLines[0];
    for (int line = 1; line < 9; ++line)
        text += QString(HelpLineSeparator) + HelpLines[line];
    return text;
}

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
