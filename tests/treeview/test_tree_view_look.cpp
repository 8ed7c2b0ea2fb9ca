// What the control draws: highlighted rows from the nodes' selected bits, the drop highlight,
// the selection hidden while the control is not focused, and lines and expand buttons that
// show on a light palette and a dark one (MOSSWICK_GRAB_DIR keeps the pictures).
#include "TreeViewFixture.h"
#include "tests/support/DarkPalette.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

namespace {

// Small pictures in the spirit of the program's own: link frames and folders.
QPixmap LinkImage(const QColor& Mark) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(120, 120, 120));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (Mark.isValid()) {
        p.setPen(QPen(Mark, 2));
        p.drawLine(QPointF(5, 8), QPointF(7, 11));
        p.drawLine(QPointF(7, 11), QPointF(11, 5));
    }
    return pixmap;
}

QPixmap FolderImage(bool Open) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(170, 130, 30));
    p.setBrush(QColor(240, 200, 80));
    QPainterPath back;
    back.addRoundedRect(QRectF(1.5, 3.5, 13, 10), 1.5, 1.5);
    p.drawPath(back);
    p.setBrush(QColor(250, 220, 120));
    if (Open)
        p.drawPolygon(QPolygonF(
            {QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)}));
    else
        p.drawRect(QRectF(1.5, 6.5, 13, 7));
    return pixmap;
}

// Colours alike but for the style's shading (the caret's focus frame tints its label).
bool Alike(const QColor& A, const QColor& B) {
    return std::abs(A.red() - B.red()) < 12 && std::abs(A.green() - B.green()) < 12 &&
           std::abs(A.blue() - B.blue()) < 12;
}

class TreeViewLook : public TreeViewFixture {
protected:
    void SetUp() override {
        TreeViewFixture::SetUp();
        Images->Clear();
        Images->Add(LinkImage(QColor()));          // unchecked
        Images->Add(LinkImage(QColor(0, 140, 0))); // working
        Images->Add(FolderImage(false));           // folder
        Images->Add(FolderImage(true));            // open folder
        View->setWindowTitle("Favorites");
        View->resize(360, 300);
    }

    TMSTreeNode* Folder(TMSTreeNode* Parent, const std::string& Text) {
        TMSTreeNode* node = Items().AddChild(Parent, Text);
        node->SetImageIndex(2);
        node->SetSelectedIndex(3);
        return node;
    }

    TMSTreeNode* Link(TMSTreeNode* Parent, const std::string& Text, int Image) {
        TMSTreeNode* node = Items().AddChild(Parent, Text);
        node->SetImageIndex(Image);
        node->SetSelectedIndex(Image);
        return node;
    }

    // The colour inside a node's label, left of its text.
    QColor LabelColour(const QImage& Image, TMSTreeNode* Node) {
        const TRect r = Node->DisplayRect(true);
        return Image.pixelColor(QPoint(r.Left + 1, (r.Top + r.Bottom) / 2) *
                                Image.devicePixelRatio());
    }
};

TEST_F(TreeViewLook, SelectedRowsAndTheDropTargetAreHighlighted) {
    TMSTreeNode* root = Folder(nullptr, "/home/me/Favorites");
    TMSTreeNode* news = Folder(root, "News");
    Link(news, "Daily paper.url", 1);
    Link(news, "Weather.url", 0);
    TMSTreeNode* tools = Folder(root, "Tools");
    TMSTreeNode* a = Link(tools, "Compiler explorer.url", 1);
    TMSTreeNode* b = Link(tools, "Regex tester.url", 0);
    TMSTreeNode* c = Link(tools, "Unit converter.url", 1);
    TMSTreeNode* d = Link(tools, "Colour picker.url", 0);
    Folder(root, "Travel");
    Link(root, "Search engine.url", 1);
    root->Expand(false);
    news->Expand(false);
    tools->Expand(false);

    Click(a);
    Click(c, Qt::ControlModifier);
    Click(d, Qt::ControlModifier);
    View->SetDropTarget(news);
    ASSERT_EQ(List(), "Compiler explorer.url,Unit converter.url,Colour picker.url");

    const QColor highlight = View->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = View->palette().color(QPalette::Base);
    QImage image = Port()->grab().toImage();
    for (TMSTreeNode* node : {a, c, d, news})
        EXPECT_TRUE(Alike(LabelColour(image, node), highlight)) << node->Text();
    for (TMSTreeNode* node : {b, tools})
        EXPECT_TRUE(Alike(LabelColour(image, node), base)) << node->Text();

    // The caret's deletion leaves the new caret with the focus mark only, listed or not.
    d->Delete();
    ASSERT_EQ(View->Selected(), c);
    image = Port()->grab().toImage();
    EXPECT_FALSE(Alike(LabelColour(image, c), highlight));
    EXPECT_TRUE(Alike(LabelColour(image, a), highlight));
    if (const char* file = std::getenv("MOSSWICK_GRAB"))
        image.save(QString::fromLocal8Bit(file));

    // Without the focus the selection hides; the drop highlight does not.
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(mosswick::test::PumpUntil([&] { return elsewhere.isActiveWindow(); }));
    image = Port()->grab().toImage();
    EXPECT_TRUE(Alike(LabelColour(image, a), base));
    EXPECT_FALSE(Alike(LabelColour(image, news), base));
    View->SetHideSelection(false);
    image = Port()->grab().toImage();
    EXPECT_FALSE(Alike(LabelColour(image, a), base));
}

int Contrast(const QColor& A, const QColor& B) {
    return std::abs(qGray(A.rgb()) - qGray(B.rgb()));
}

TEST_F(TreeViewLook, LinesAndExpandButtonsShowOnLightAndDarkPalettes) {
    TMSTreeNode* root = Folder(nullptr, "/home/me/Favorites");
    TMSTreeNode* news = Folder(root, "News");
    Link(news, "Daily paper.url", 1);
    TMSTreeNode* tools = Folder(root, "Tools");
    Link(tools, "Compiler explorer.url", 1);
    Link(tools, "Regex tester.url", 0);
    Link(root, "Search engine.url", 1);
    root->Expand(false);
    tools->Expand(false);
    Click(Items().GetFirstNode()->GetFirstChild()->GetNextSibling()->GetFirstChild());

    const struct {
        const char* name;
        QPalette palette;
    } palettes[] = {{"light", View->palette()}, {"dark", mosswick::test::DarkPalette()}};
    for (const auto& p : palettes) {
        View->setPalette(p.palette);
        const QImage image = Port()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QColor base = p.palette.color(QPalette::Base);
        const auto at = [&](int X, int Y) { return image.pixelColor(QPoint(X, Y) * ratio); };

        // The plus of a closed folder and the minus of an open one are drawn in the text colour.
        for (TMSTreeNode* folder : {news, tools})
            EXPECT_GT(Contrast(at(ButtonOf(folder).x(), ButtonOf(folder).y()), base), 150)
                << p.name << " " << folder->Text();
        // The dotted line from one folder's button down to the next shows.
        int line = 0;
        for (int y = ButtonOf(news).y() + 6; y < ButtonOf(tools).y() - 5; ++y)
            line = std::max(line, Contrast(at(ButtonOf(news).x(), y), base));
        EXPECT_GT(line, 60) << p.name;
        // The text of a row that is not selected reads.
        int text = 0;
        const TRect label = news->DisplayRect(true);
        for (int x = label.Left; x < label.Right; ++x)
            text = std::max(text, Contrast(at(x, (label.Top + label.Bottom) / 2), base));
        EXPECT_GT(text, 150) << p.name;

        if (const char* folder = std::getenv("MOSSWICK_GRAB_DIR"))
            image.save(QString("%1/tree-%2.png").arg(QString::fromLocal8Bit(folder), p.name));
    }
}

} // namespace
