/*
 * Assembles the help text and draws it in a label that does its own measuring and painting.
 * HelpPanelText joins the line tables and the legend of the marks into one string; THelpLabel
 * keeps that string unchanged and strips the carriage returns when it needs the text for display.
 * heightForWidth and paintEvent use the same font, flags and display text, and must go on doing
 * so, or the reported height would no longer fit what is painted.
 */
#include "app/HelpPanel.h"

#include "core/VerdictWords.h"

#include <QPainter>

// HelpPanelText and the declaration in the header both count on nine entries. An entry split over
// two source lines is put in parentheses to show that its pieces are one string; a comma forgotten
// between two entries would join them just as quietly and leave the last pointer null.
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

namespace {

// After the nine lines: every entry of the tree's menu by its caption, then (after the legend
// of the marks, which the tooltips share) what the tooltips tell, moving, and the keys. A caption
// is quoted as the menu shows it, without the mark of its letter.
const char* const MenuHelpLines[] = {
    "",
    "The menu (right click on the tree, the Menu key or Shift+F10):",
    (" - \"Item ...\" holds \"Rename\", \"Delete\", \"Copy link\" and \"Edit url ...\"; "
     "\"Expand ...\" holds \"Expand node\" and \"Expand node full\"."),
    (" - \"Check link(s)\" checks the selected links, \"Check all links\" every link of the "
     "tree; six at a time. \"Browse url\" opens the selected link in your browser."),
    (" - \"Stop checking\": no more links are handed out; the checks under way finish and "
     "report."),
    (" - \"Select broken links\" selects every broken link of the whole tree, opening the "
     "folders they are in, ready for \"Delete\" or \"Check link(s)\"."),
    (" - \"Select duplicates\" selects each link whose address repeats the address of a link "
     "earlier in the tree (the first is left out, so \"Delete\" removes only the repeats); its "
     "tooltip names the first."),
    (" - \"Find...\" (Ctrl+F) asks for words and selects every link whose name or address "
     "holds them all, in any letter case, also in folders not opened yet; the first is shown, "
     "F3 goes to the next."),
    (" - \"Apply moved addresses\" writes the new address of selected links that moved for "
     "good (301, 308) into their shortcuts, after one question, and checks them again. A "
     "selected folder stands for every link below it."),
    (" - \"Save report...\" writes every link with a verdict, its reason and history to a CSV "
     "file you choose."),
    (" - \"Help ...\" shows this panel, \"About ...\" the program's version and its maker, "
     "\"Exit\" saves and ends the program."),
    (" - \"Browser bookmarks ...\": \"Import bookmarks...\" reads a browser's bookmark file, "
     "Chromium's Bookmarks or Firefox's places.sqlite into a new folder; \"Export "
     "bookmarks...\" writes the selected folder, or the whole tree, as a bookmark file that "
     "every browser imports (working links only, if you choose)."),
    (" - \"Check again ...\": \"Check stale links\" checks the links never checked or last "
     "checked longer ago than the stale age; \"Check broken links again\" the broken and "
     "blocked ones; \"Check links in folder\" every link below the selected folder; \"Stale "
     "link age...\" sets that age in days (7 unless you change it)."),
    (" - \"Don't check\" (in \"Check again ...\"): no check ever asks for the selected links "
     "or folders; they show the plus. Choose it again to have them checked."),
    (" - \"Open archived copy\" opens the web archive's copy of a broken or blocked link in "
     "your browser."),
    "",
    "The marks and the tooltips:",
};
// Kept apart from MenuHelpLines because HelpPanelText puts the legend between the two, right under
// the heading that ends the first table. The empty strings here become blank lines.
const char* const MarkHelpLines[] = {
    (" - Blocked: the site refused an automated check; the page may still open in a browser. "
     "Not checkable: an address without file:///, ftp://, http:// or https://, or a link you "
     "chose not to have checked."),
    (" - Rest the pointer on a link: its verdict, the reason (\"404 Not Found\", \"name not "
     "found\", ...), where redirections led, when it was checked and since when the verdict "
     "holds. On a folder: how many links below it have each verdict."),
    (" - The status bar shows the reason of the selected link, how far a check has got and, "
     "when it ends, its totals. \"go\" opens the address typed in the bar beside it."),
    "",
    "Moving:",
    (" - Drag a link onto a folder, or onto a link in that folder, to move it there; folders "
     "stay where they are. Drag this panel, or the url editor, by its coloured strip."),
    "",
    "Keys:",
    (" - Arrows move in the tree; typing jumps to the next name that begins with it; F2 "
     "renames, Delete deletes the selection; Ctrl+F finds, F3 finds the next; Ctrl+click adds "
     "a link to the selection, Shift+click a range."),
    (" - In the url editor Return is \"ok\", Escape \"cancel\". Alt+Space, or a right click "
     "on the toolbar, opens the window menu, with \"Donations...\" and \"About...\"; Alt+F4 "
     "closes the window."),
};

// Shared by measuring and painting, so that lines wrap at the same places in both.
constexpr int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

QString HelpPanelText() {
    QString text = HelpLines[0];
    // The separator goes in front of each line after the first, here and in the lambda below, so
    // the text neither starts nor ends with one.
    for (int line = 1; line < 9; ++line)
        text += QString(HelpLineSeparator) + HelpLines[line];
    const auto add = [&text](const QString& Line) { text += HelpLineSeparator + Line; };
    for (const char* line : MenuHelpLines)
        add(QString::fromUtf8(line));
    // The legend's own line feeds become spaces, which makes it a single entry that wraps like the
    // others: a legend of "a" and "b" on two lines would come out as " - a b.".
    add(" - " + QString::fromUtf8(IconLegend).replace('\n', ' ') + ".");
    for (const char* line : MarkHelpLines)
        add(QString::fromUtf8(line));
    return text;
}

// Turns "A\n\rB" into "A\nB" on a copy; text() still returns the joined form.
QString THelpLabel::DisplayText() const {
    QString shown = text();
    shown.remove('\r');
    return shown;
}

// Only the size is replaced, so family and style still follow the widget's font.
QFont THelpLabel::ShownFont() const {
    QFont font = this->font();
    font.setPixelSize(PixelSize);
    return font;
}

int THelpLabel::heightForWidth(int Width) const {
    const QMargins margins = contentsMargins();
    // At least one pixel remains for the text, even when Width is smaller than the margins or
    // zero.
    const int textWidth = std::max(1, Width - margins.left() - margins.right());
    // Lets the text wrap in a rectangle of the given width that is over a million pixels tall, so
    // that only the width limits it, and takes the height it used. With margins of 4 on each side,
    // a Width of 200 leaves 192 for the text; if that needs 90 pixels, the result is 98.
    const QRect needed = QFontMetrics(ShownFont())
                             .boundingRect(QRect(0, 0, textWidth, 1 << 20), Flags, DisplayText());
    return needed.height() + margins.top() + margins.bottom();
}

// Depends on the current width, so the hint changes when the label is resized: a narrower label
// asks for more height.
QSize THelpLabel::sizeHint() const {
    return {width(), heightForWidth(width())};
}

// Lets a layout make the label as small as it likes, where QLabel would ask for room according to
// its text.
QSize THelpLabel::minimumSizeHint() const {
    return {0, 0};
}

// Replaces QLabel's painting altogether, which would draw the stored text in the label's own font
// size. Anything else QLabel can show, such as a picture or a frame, is therefore not drawn here.
void THelpLabel::paintEvent(QPaintEvent* /*Event*/) {
    QPainter painter(this);
    painter.setFont(ShownFont());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Flags, DisplayText());
}
