// The About box, the window menu's two entries and the general error display.
#include "app/AboutBox.h"
#include "app/ErrorDisplay.h"
#include "app/MainWindow.h"
#include "platform/Errors.h"
#include "platform/Registry.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace mosswick::test;

// Stands in for the user's browser and mail program: notes every address handed over.
class TAddressCatcher : public QObject {
    Q_OBJECT
public:
    // Qt keeps one handler per scheme for the whole process and calls it by the name given here,
    // so the slot must stay a slot called Open that takes a QUrl.
    TAddressCatcher() {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // Gives back each scheme the constructor took, so both lists must name the same ones.
    ~TAddressCatcher() override {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    std::vector<std::string> Opened;

public slots:
    // QUrl::toString decodes for display by default, which is why the mailto address expected
    // further down has plain spaces and not %20.
    void Open(const QUrl& Url) { Opened.push_back(Url.toString().toStdString()); }
};

namespace {

// The comparison is with '.' (0x2E): '?' (0x3F) and letters lie above it and gain a stop, while
// '!' (0x21), ')' (0x29) and '-' (0x2D) lie below and gain none. The last byte of "é", 0xA9, must
// count as above, which a comparison of signed chars would get wrong. An empty message stays
// empty.
TEST(GeneralErrorDisplay, AddsAFullStopAfterALastCharacterThatSortsAfterIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"Stream read error", "Stream read error."},
        {"Invalid index", "Invalid index."},
        {"Done.", "Done."},
        {"Why?", "Why?."},
        {"Stop!", "Stop!"},
        {"(x)", "(x)"},
        {"a-", "a-"},
        {"caf\xc3\xa9", "caf\xc3\xa9."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(GeneralErrorText(message).toStdString(), shown) << message;
}

TEST(GeneralErrorDisplay, AnErrorEndsTheHandlerAndIsShownInABox) {
    TModalWatcher boxes;
    bool after = false;
    RunHandler([&] {
        throw EReadError("Stream read error");
        after = true;
    });
    // An int is no exception class and carries no message, so the box falls back to a fixed text.
    RunHandler([] { throw 42; });
    EXPECT_FALSE(after);
    EXPECT_EQ(boxes.Seen, (std::vector<std::string>{"Mosswick|3|Stream read error.|OK",
                                                    "Mosswick|3|Unknown error.|OK"}));
}

TEST(AboutBox, VersionTextHasFourNumbers) {
    // The three leading spaces belong to the result, because the About box's caption puts it
    // directly after the program's name.
    EXPECT_EQ(GetVersionText("1.0.3.0"), "   (v1.0.3.0)");
    EXPECT_EQ(GetVersionText("65535.2.3.4"), "   (v65535.2.3.4)");
    EXPECT_EQ(GetVersionText(), "   (v" MOSSWICK_VERSION ")");
    // One fault each: empty, three parts, five parts, a letter, a number above 65535, an empty
    // part. The answer is then empty, never a partial version.
    for (const char* broken : {"", "1.2.3", "1.2.3.4.5", "1.2.x.4", "65536.0.0.0", "1..2.3"})
        EXPECT_EQ(GetVersionText(broken), "") << broken;
}

class AboutAndWindowMenu : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string favorites = Disk.createDir("Favorites");
        const std::string registry = TRegistryFile::DefaultPath();
        fs::create_directories(fs::path(registry).parent_path());
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before the window is made.
        std::ofstream(registry) << "Windows Registry Editor Version 5.00\n\n"
                                   "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                                   "CurrentVersion\\Explorer\\Shell Folders]\n"
                                << "\"Favorites\"=\"" << favorites << "\"\n";
        Form = std::make_unique<TMainWindow>(nullptr, Disk.createDir("data"));
        Form->show();
    }

    // Matches the whole text, '&' and dots included: the window menu has "&About...", the context
    // menu "&About ...". Gives nullptr when nothing matches, and the tests trigger the result
    // unchecked.
    QAction* WindowMenuEntry(const QString& Text) {
        for (QAction* action : WindowMenuOf(*Form)->actions())
            if (action->text() == Text)
                return action;
        return nullptr;
    }

    TempFolder Disk;
    TAddressCatcher Addresses;
    TModalWatcher Boxes;
    // Declared last and so destroyed first, while the folder, the address catcher and the box
    // watcher still exist.
    std::unique_ptr<TMainWindow> Form;
};

TEST_F(AboutAndWindowMenu, TheWindowMenuGainsDonationsAndAboutBeforeClose) {
    QStringList texts;
    for (QAction* action : WindowMenuOf(*Form)->actions())
        texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts.join('|').toStdString(),
              "&Restore|&Move|&Size|Mi&nimize|Ma&ximize|-|Donations...|&About...|-|&Close\tAlt+F4");

    WindowMenuEntry("Donations...")->trigger();
    // Fatal on failure, since Opened[0] is read below.
    ASSERT_TRUE(PumpUntil([&] { return !Addresses.Opened.empty(); }));
    EXPECT_EQ(Addresses.Opened.size(), 1u);
    EXPECT_EQ(Addresses.Opened[0], "https://www.example.org/software/donation.htm");
}

TEST_F(AboutAndWindowMenu, TheContextMenuAndTheWindowMenuOpenTheSameAboutBox) {
    std::vector<std::string> captions;
    Boxes.OnDialog = [&](QWidget* Dialog) {
        captions.push_back(Dialog->windowTitle().toStdString());
        // Sized from its labels, and no label is cut off by the edge.
        EXPECT_EQ(Dialog->height(),
                  AboutBox->FreewareLine->y() + AboutBox->FreewareLine->height() + 4);
        EXPECT_EQ(Dialog->width(), AboutBox->InviteLine->x() + AboutBox->InviteLine->width() + 8);
        EXPECT_GE(AboutBox->InviteLine->width(), 198);
        for (const QLabel* label : Dialog->findChildren<QLabel*>())
            EXPECT_LE(label->x() + label->width(), Dialog->width() - 6)
                << label->text().toStdString();
        QTest::mouseClick(AboutBox->DonateLine, Qt::LeftButton);
    };
    EntryOf(*Form, "&About ...")->trigger();
    WindowMenuEntry("&About...")->trigger();
    // The wait ends at two captions or more, and the exact count after it catches a box opened
    // once too often.
    ASSERT_TRUE(PumpUntil([&] { return captions.size() >= 2; }));
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "Mosswick   (v" MOSSWICK_VERSION ")");
    EXPECT_EQ(captions[1], captions[0]);
    EXPECT_TRUE(PumpUntil([] { return AboutBox.isNull(); })); // closed by a click, and released
}

TEST_F(AboutAndWindowMenu, TheLinksOpenTheirAddressesAndLeaveTheBoxOpen) {
    // Starts false, so the test also fails if the box never opens.
    bool stillOpen = false;
    Boxes.OnDialog = [&](QWidget* Dialog) {
        QTest::mouseClick(AboutBox->DonateLink, Qt::LeftButton);
        QTest::mouseClick(AboutBox->FreewareLink, Qt::LeftButton);
        QTest::mouseClick(AboutBox->MailLink, Qt::LeftButton);
        QTest::mouseClick(AboutBox->FreewareLine, Qt::LeftButton); // no link, and does not close
        // Read after the four clicks on labels and before the one that closes the box.
        stillOpen = Dialog->isVisible();
        QTest::mouseClick(Dialog, Qt::LeftButton, {}, QPoint(200, 10)); // the free area closes
    };
    EntryOf(*Form, "&About ...")->trigger();
    EXPECT_TRUE(stillOpen);
    // Four labels were clicked but three addresses are expected, in click order, so an address
    // from FreewareLine would show up here.
    EXPECT_EQ(Addresses.Opened,
              (std::vector<std::string>{
                  "https://www.example.org/software/donation.htm",
                  "https://www.example.org/software/freeware.shtml",
                  "mailto:mosswick@example.org?subject=from 'Mosswick' freeware..."}));
}

} // namespace

#include "test_main_window_about.moc"
