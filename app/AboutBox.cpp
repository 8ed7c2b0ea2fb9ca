/*
 * Builds the About box from labels placed at fixed pixel positions and turns left clicks on them
 * into actions. The constructor creates the labels, corrects the positions and widths that depend
 * on the font, hooks up the clicks and last has SetUpControls size the window from the finished
 * labels, so that order matters. A label accepts its own mouse events, which leaves the dialog's
 * mouse handlers the clicks on the bare background. The actions run inside RunHandler, so an
 * exception ends in a message box.
 */
#include "app/AboutBox.h"

#include "app/ErrorDisplay.h"
#include "app/StartUp.h"
#include "platform/Opener.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

QPointer<TAboutBox> AboutBox;

namespace {

constexpr int FontPixels = 11;
const QColor LinkBlue(0, 0, 255);

// Reads one part of a version number strictly: digits alone, the whole of Text, at most 65535. Ok
// is combined with its earlier value, so one bad part spoils the result however good the later
// ones are. "70000" converts but clears Ok, and so do "", "-1" and "3b".
std::uint16_t ParsePart(std::string_view Text, bool& Ok) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    Ok = Ok && error == std::errc() && end == Text.data() + Text.size() && !Text.empty() &&
         value <= 0xFFFF;
    return static_cast<std::uint16_t>(value);
}

// The picture of the box: a tuft of moss with a lit wick in it.
QPixmap Picture(qreal Ratio) {
    const QSize size(73, 57);
    // The pixmap has Ratio times as many pixels each way, yet the drawing below keeps to 73 by 57
    // units, because the device pixel ratio is set before the painter starts. A new pixmap holds
    // undefined pixels, hence the fill.
    QPixmap pixmap(size * Ratio);
    pixmap.setDevicePixelRatio(Ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn a little high, so the line of text just below the picture stays clear of it.
    p.translate(0, -6);
    // Moss.
    p.setPen(Qt::NoPen);
    const QColor greens[] = {QColor(70, 120, 40), QColor(95, 150, 55), QColor(125, 175, 70)};
    const QRectF tufts[] = {
        {6, 38, 26, 16}, {22, 34, 30, 20}, {42, 38, 26, 16}, {14, 42, 22, 12}, {34, 41, 24, 13}};
    for (int i = 0; i < 5; ++i) {
        p.setBrush(greens[i % 3]);
        p.drawEllipse(tufts[i]);
    }
    // Wick and flame.
    p.setPen(QPen(QColor(60, 45, 30), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(37, 36), QPointF(37, 24));
    QPainterPath flame;
    // Two curves, down the right side and back up the left, meet again at the tip, so the outline
    // needs no closing line.
    flame.moveTo(37, 6);
    flame.cubicTo(44, 14, 43, 23, 37, 24);
    flame.cubicTo(31, 23, 30, 14, 37, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 170, 40));
    p.drawPath(flame);
    QPainterPath core;
    core.moveTo(37, 13);
    core.cubicTo(40, 17, 40, 22, 37, 22.5);
    core.cubicTo(34, 22, 34, 17, 37, 13);
    p.setBrush(QColor(255, 240, 160));
    p.drawPath(core);
    return pixmap;
}

TClickLabel* MakeLabel(QWidget* Parent, const QString& Text, int X, int Y) {
    auto* label = new TClickLabel(Text, Parent);
    label->adjustSize();
    label->move(X, Y);
    return label;
}

void MakeLink(TClickLabel* Label) {
    QFont font = Label->font();
    font.setUnderline(true);
    Label->setFont(font);
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, LinkBlue);
    Label->setPalette(palette);
    Label->setCursor(Qt::PointingHandCursor);
    // The size MakeLabel took was for the old font, so it is taken again once the new one is set.
    Label->adjustSize();
}

} // namespace

std::string GetVersionText(std::string_view Version) {
    std::uint16_t parts[4] = {};
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        // The first three parts end at the next dot and the fourth takes what remains. "1.2.3"
        // runs out of dots at the third part and gives empty text; "1.2.3.4.5" leaves "4.5" for
        // the fourth, which ParsePart refuses.
        const std::size_t dot = i < 3 ? Version.find('.') : std::string_view::npos;
        if (i < 3 && dot == std::string_view::npos)
            return {};
        parts[i] = ParsePart(Version.substr(0, dot), ok);
        Version.remove_prefix(i < 3 ? dot + 1 : Version.size());
    }
    if (!ok)
        return {};
    // The longest text, "65535.65535.65535.65535", takes 23 characters and a closing zero, so 32
    // are enough.
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return std::string("   (v") + text + ")";
}

void TClickLabel::mousePressEvent(QMouseEvent* Event) {
    FPressed = Event->button() == Qt::LeftButton;
    Event->accept();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* Event) {
    // A click needs a left press and a left release on the same label; moving off it before
    // letting go calls the click off.
    const bool click = FPressed && Event->button() == Qt::LeftButton &&
                       rect().contains(Event->position().toPoint());
    FPressed = false;
    Event->accept();
    if (click && OnClick)
        OnClick();
}

TAboutBox::TAboutBox(QWidget* Owner)
    : QDialog(Owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("AboutBox");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    QFont font = this->font();
    font.setPixelSize(FontPixels);
    setFont(font);

    ProgramImage = new TClickLabel(this);
    ProgramImage->setGeometry(8, -4, 73, 57);
    ProgramImage->setScaledContents(true);
    ProgramImage->setPixmap(Picture(devicePixelRatioF() > 1 ? 2.0 : 1.0));
    ByLabel = MakeLabel(this, "by", 136, 24);
    MakerLabel = MakeLabel(this, "Tarnholt", 152, 24);
    InviteLine = MakeLabel(this, "if you like this program, send me a email to", 8, 47);
    MailLink = MakeLabel(this, MakerMailAddress, 46, 60);
    DonateLine = MakeLabel(this, "or help development, by _______ a few $$", 6, 76);
    // The link words sit over the gaps left for them, wherever the font puts those.
    const QFontMetrics metrics(font);
    DonateLink = MakeLabel(this, "donating", 0, 76);
    FreewareLine = MakeLabel(this, "check my other freeware here: <", 6, 90);
    // A fixed 13 pixels keeps the height SetUpControls works out at 90 + 13 + 4 = 107 in any font.
    FreewareLine->setFixedHeight(13);
    FreewareLink =
        MakeLabel(this, "freeware", 6 + metrics.horizontalAdvance(FreewareLine->text()), 90);
    FreewareTail =
        MakeLabel(this, "> ", FreewareLink->x() + metrics.horizontalAdvance("freeware"), 90);
    for (TClickLabel* link : {MailLink, DonateLink, FreewareLink})
        MakeLink(link);
    // "donating" covers the blank line left for it; in a font where the word is longer than the
    // line, it is drawn narrower to fit.
    const int gapLeft = DonateLine->x() + metrics.horizontalAdvance("or help development, by ");
    const int gapWidth = metrics.horizontalAdvance("_______");
    if (DonateLink->width() > gapWidth) {
        QFont narrow = DonateLink->font();
        // The stretch is a percentage: a gap of 42 pixels and a word of 50 give 84. It goes no
        // lower than 60, however long the word.
        narrow.setStretch(std::max(60, 100 * gapWidth / DonateLink->width()));
        DonateLink->setFont(narrow);
        DonateLink->adjustSize();
    }
    DonateLink->move(gapLeft, DonateLink->y());
    // This label was made after DonateLine and so lies above it; its filled background hides the
    // underscores.
    DonateLink->setAutoFillBackground(true);
    DonateLink->setBackgroundRole(QPalette::Button);
    // InviteLine is as wide as the box's widest line, 198 at least; the box takes its width from
    // it, so a font wider than the one the box was laid out for cuts off no text.
    int widest = 198;
    // Measures how far each right edge lies from InviteLine's left edge at 8. A line at 46 that is
    // 170 wide gives 208, and the box becomes 8 + 208 + 8 = 224 wide. This has to follow the last
    // move or font change of a link.
    for (const TClickLabel* line : {ByLabel, MakerLabel, InviteLine, DonateLine, MailLink,
                                    DonateLink, FreewareLine, FreewareLink, FreewareTail})
        widest = std::max(widest, line->x() + line->width() - InviteLine->x());
    InviteLine->setFixedWidth(widest);

    for (TClickLabel* closing : {ProgramImage, ByLabel, MakerLabel, InviteLine, DonateLine})
        closing->OnClick = [this] { RunHandler([this] { CloseByClick(); }); };
    MailLink->OnClick = [this] { RunHandler([this] { WriteToMaker(); }); };
    DonateLink->OnClick = [this] { RunHandler([this] { OpenDonationPage(); }); };
    FreewareLink->OnClick = [this] { RunHandler([this] { OpenFreewarePage(); }); };

    RunHandler([this] { SetUpControls(); });
}

void TAboutBox::SetUpControls() {
    setWindowTitle(QString(ApplicationTitle) + QString::fromStdString(GetVersionText()));
    setFixedSize(InviteLine->x() + InviteLine->width() + 8,
                 FreewareLine->y() + FreewareLine->height() + 4);
}

// Hides the box and leaves its release to the event loop. The call can come from the mouse handler
// of one of the box's own labels, so deleting the box here would destroy that label while its code
// still runs.
void TAboutBox::CloseByClick() {
    accept();
    deleteLater();
}

void TAboutBox::WriteToMaker() {
    OpenAddress(std::string("mailto:") + MakerMailAddress + MakerMailSubject);
}

void TAboutBox::OpenDonationPage() {
    OpenAddress(DonationPage);
}

void TAboutBox::OpenFreewarePage() {
    OpenAddress(FreewarePage);
}

void TAboutBox::mousePressEvent(QMouseEvent* Event) {
    FPressed = Event->button() == Qt::LeftButton;
    QDialog::mousePressEvent(Event);
}

void TAboutBox::mouseReleaseEvent(QMouseEvent* Event) {
    const bool click = FPressed && Event->button() == Qt::LeftButton;
    FPressed = false;
    // The base class gets the release while the box is still open; closing comes last.
    QDialog::mouseReleaseEvent(Event);
    if (click)
        RunHandler([this] { CloseByClick(); });
}
