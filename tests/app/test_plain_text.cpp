// Text from outside the program (a server's phrase, an address, a file name, anything read from a
// data file) in the window's widgets: whatever markup it holds is shown as the characters it is,
// in message boxes, labels and tooltips alike, never drawn.
#include "app/ErrorDisplay.h"
#include "app/TidyDialogs.h"
#include "tests/app/ModalWatcher.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ShownText.h"
#include "treeview/MSTreeView.h"
#include "treeview/PlainText.h"

#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mosswick::test::AsDrawn;
using mosswick::test::PumpUntil;
using mosswick::test::TModalWatcher;

namespace {

// Texts a server, a file name or a hand-made data file may bring.
const std::vector<std::string> Hostile = {
    "404 <img src=/usr/share/pixmaps/debian-logo.png width=300>",
    "<b>bold</b> & <i>italic</i> &amp; &lt;tag&gt;",
    "<p style='color:red'>two\nlines</p>",
    "<a href=\"file:///etc/passwd\">click</a>",
};

TEST(PlainText, MessageBoxesShowTheirTextAsWritten) {
    QWidget owner;
    const TTidyDialogs dialogs = MessageBoxDialogs(&owner);
    const TDesktop desktop = WindowDesktop(&owner);
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> boxes = {
        {"general error", [](const std::string& Text) { ShowGeneralError(Text + "."); }},
        {"message", [](const std::string& Text) { ShowMessage(Text); }},
        {"error", dialogs.ShowError},
        {"question", [&](const std::string& Text) { dialogs.Confirm(Text); }},
        {"cannot open", desktop.CannotOpen},
    };
    for (const auto& [name, show] : boxes) {
        for (const std::string& text : Hostile) {
            SCOPED_TRACE(std::string(name) + ": " + text);
            TModalWatcher watcher;
            show(text);
            ASSERT_EQ(watcher.Shown.size(), 1u);
            EXPECT_NE(watcher.Shown.front().find(text), std::string::npos) << watcher.Shown.front();
        }
    }
}

TEST(PlainText, LabelsAndToolTipsShowTheirTextAsWritten) {
    for (const std::string& text : Hostile) {
        SCOPED_TRACE(text);
        QLabel label;
        label.setTextFormat(Qt::AutoText);
        SetPlainText(&label, QString::fromStdString(text));
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        EXPECT_EQ(label.text().toStdString(), text);
        SetPlainToolTip(&label, QString::fromStdString(text));
        EXPECT_EQ(AsDrawn(label.toolTip()), text);
    }
}

// The tree's own tooltips: the full name of a row too long for the view, and the hint the
// window gives for a row.
TEST(PlainText, TheTreesToolTipsShowNamesAndHintsAsWritten) {
    TMSTreeView tree;
    tree.resize(200, 120);
    tree.show();
    const std::string longName = Hostile.front() + std::string(100, 'x');
    TMSTreeNode* wide = tree.Items().Add(nullptr, longName);
    TMSTreeNode* hinted = tree.Items().Add(nullptr, "short");
    tree.OnRowHint = [](void*, TMSTreeNode* Node, std::string& Hint) {
        if (Node->Text() == "short")
            Hint = Hostile[1];
    };
    const auto tipAt = [&](TMSTreeNode* Node) {
        const TRect r = Node->DisplayRect(true);
        const QPoint at(std::max(r.Left, 0) + 2, (r.Top + r.Bottom) / 2);
        QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree.viewport(), &help);
        EXPECT_TRUE(PumpUntil([] { return QToolTip::isVisible(); }));
        const std::string drawn = AsDrawn(QToolTip::text());
        QToolTip::hideText();
        return drawn;
    };
    // A long name shows its start (the tooltip is cut), markup and all.
    const std::string nameTip = tipAt(wide);
    EXPECT_EQ(longName.rfind(nameTip, 0), 0u) << nameTip;
    EXPECT_GT(nameTip.size(), Hostile.front().size());
    EXPECT_EQ(tipAt(hinted), Hostile[1]);
}

} // namespace
