// A link's address: written back into its shortcut file without disturbing the rest of it,
// copied to the clipboard, and handed to the desktop's opener.
#include "core/LinkImage.h"
#include "favorites/UrlEditing.h"
#include "platform/Errors.h"
#include "tests/favorites/ScopeFixture.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using mosswick::test::AddFolderNode;
using mosswick::test::TScopeFixture;

namespace {

// Catches what the desktop would open, in place of the user's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void open(const QUrl& url) { Opened << url; }
};

class UrlEditing : public TScopeFixture {
protected:
    TMSTreeNode* FolderNode(TMSTreeNode* Parent, const std::string& Name) {
        return AddFolderNode(Items, Parent, Name);
    }

    std::vector<std::string> Opened;
    std::vector<std::string> Clipboard;
    std::vector<std::string> NotOpened;
    bool Opens = true;
    TDesktop Desktop{[this](const std::string& A) {
                         Opened.push_back(A);
                         return Opens;
                     },
                     [this](const std::string& T) { Clipboard.push_back(T); },
                     [this](const std::string& A) { NotOpened.push_back(A); }};
};

TEST_F(UrlEditing, SavingChangesOnlyTheAddress) {
    const std::string original =
        "; kept as it is\r\n"
        "[DEFAULT]\r\nBASEURL=https://old.example/\r\n"
        "[InternetShortcut]\r\nIconIndex=1\r\n  url = \"https://old.example/\"  \r\n"
        "HotKey=0\r\n[Other]\r\nURL=https://not-this.example/\r\n";
    Disk.createFile("News/Daily.url", original);
    TMSTreeNode* daily = Items.AddChild(FolderNode(Root, "News"), "Daily");

    EXPECT_TRUE(SaveEditedUrl(Scope, daily, "https://new.example/?q=a b"));

    const std::string oldLine = "  url = \"https://old.example/\"  ";
    const std::string written = Disk.readFile("News/Daily.url");
    // Only the one value changes; how the writer spells the key line is its own affair, so the
    // bytes around it are compared exactly and the value is read back.
    const std::string head = original.substr(0, original.find(oldLine));
    const std::string tail = original.substr(original.find(oldLine) + oldLine.size());
    EXPECT_EQ(written.substr(0, head.size()), head);
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
    EXPECT_EQ(LinkAddress(Scope, daily, true), "https://new.example/?q=a b");

    // A new address makes what the last check found about the old one void; the verdict stays.
    TCheckReasons reasons;
    TCheckReason moved;
    moved.Kind = TReasonKind::rkWebStatus;
    moved.RedirectStatuses = {301};
    moved.FinalUrl = "https://moved.example/";
    reasons.Record("\\News\\Daily.url", moved);
    Results.Record("\\News\\Daily.url", 1);
    const TFavoritesScope withReasons{FavoritesPath, Root, Results, &reasons};
    EXPECT_TRUE(SaveEditedUrl(withReasons, daily, "https://typed.example/"));
    EXPECT_EQ(reasons.Count(), 0);
    EXPECT_EQ(Results.LookUp("\\News\\Daily.url"), 1);

    // An empty text is stored as an empty value.
    EXPECT_TRUE(SaveEditedUrl(Scope, daily, ""));
    EXPECT_EQ(LinkAddress(Scope, daily, true), "");
}

TEST_F(UrlEditing, SavingNeverMakesAFile) {
    TMSTreeNode* folder = FolderNode(Root, "Folder");
    Disk.createDir("Folder");
    TMSTreeNode* missing = Items.AddChild(Root, "Missing");
    TMSTreeNode* dirAsLink = Items.AddChild(Root, "Dir");
    Disk.createDir("Dir.url");
    for (const TMSTreeNode* node : {folder, missing, dirAsLink, Root, (TMSTreeNode*)nullptr})
        EXPECT_FALSE(SaveEditedUrl(Scope, node, "https://x.example/"));
    EXPECT_FALSE(fs::exists(Disk.pathOf("Missing.url")));
    EXPECT_FALSE(fs::exists(Disk.pathOf("Folder.url")));
    EXPECT_TRUE(fs::is_directory(Disk.pathOf("Dir.url")));
}

// An address that cannot be stored as one line must not add lines (keys, sections) to the file.
TEST_F(UrlEditing, AddressThatCannotBeStoredRaisesTheWriteError) {
    const std::string original = "[InternetShortcut]\nURL=https://old.example/\n";
    Disk.createFile("Daily.url", original);
    TMSTreeNode* daily = Items.AddChild(Root, "Daily");
    try {
        SaveEditedUrl(Scope, daily, "https://new.example/\n[Other]\nKey=1");
        ADD_FAILURE() << "no error raised";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to write to ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("Daily.url"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Disk.readFile("Daily.url"), original);
}

TEST_F(UrlEditing, CopyAndBrowse) {
    Disk.createFile("Daily.url", "[InternetShortcut]\nURL=https://daily.example/\n");
    Disk.createFile("NoKey.url", "[InternetShortcut]\nIconIndex=0\n");
    Disk.createDir("Folder");
    TMSTreeNode* daily = Items.AddChild(Root, "Daily");
    TMSTreeNode* noKey = Items.AddChild(Root, "NoKey");
    TMSTreeNode* missing = Items.AddChild(Root, "Missing");
    TMSTreeNode* folder = FolderNode(Root, "Folder");

    for (const TMSTreeNode* node : {daily, noKey, missing, folder, (TMSTreeNode*)nullptr})
        CopyLinkAddress(Scope, node, Desktop);
    EXPECT_EQ(Clipboard, (std::vector<std::string>{"https://daily.example/", "", "", "", ""}));

    // A double click opens the address bar's text, and only for a link whose file is there.
    EXPECT_TRUE(BrowseSelected(Scope, daily, "https://typed.example/", Desktop));
    for (const TMSTreeNode* node : {missing, folder, Root, (TMSTreeNode*)nullptr})
        EXPECT_FALSE(BrowseSelected(Scope, node, "https://typed.example/", Desktop));
    EXPECT_FALSE(BrowseSelected(Scope, daily, "", Desktop));
    EXPECT_TRUE(BrowseAddress("https://go.example/", Desktop));
    EXPECT_FALSE(BrowseAddress("", Desktop));
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://typed.example/", "https://go.example/"}));
    EXPECT_TRUE(NotOpened.empty());

    // An address that no program takes is told to the user, whichever way it was opened.
    Opens = false;
    EXPECT_TRUE(BrowseSelected(Scope, daily, "nosuch:typed", Desktop));
    EXPECT_TRUE(BrowseAddress("nosuch:go", Desktop));
    EXPECT_EQ(NotOpened, (std::vector<std::string>{"nosuch:typed", "nosuch:go"}));

    // Hovering shows nothing while the tree has no selected node.
    EXPECT_EQ(LinkAddress(Scope, daily, false), "");
}

// The real clipboard and the real opener, not stand-ins.
TEST_F(UrlEditing, SystemDesktopReachesClipboardAndOpener) {
    Disk.createFile("Daily.url", "[InternetShortcut]\nURL=https://daily.example/a?b=c\n");
    TMSTreeNode* daily = Items.AddChild(Root, "Daily");
    const TDesktop system = SystemDesktop();

    QGuiApplication::clipboard()->setText("before");
    CopyLinkAddress(Scope, daily, system);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://daily.example/a?b=c");

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    EXPECT_TRUE(BrowseSelected(Scope, daily, "https://daily.example/a?b=c", system));
    // Something the desktop cannot open is only reported where the window asks for it.
    EXPECT_TRUE(BrowseAddress("not an address", system));
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.Opened.size(), 1);
    EXPECT_EQ(catcher.Opened[0], QUrl("https://daily.example/a?b=c"));
}

} // namespace

#include "test_item_commands_url.moc"
