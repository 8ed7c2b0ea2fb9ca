// The check commands through the main window on the offscreen platform, over a Favorites
// folder that each test builds and links served on loopback: "&Check link(s)" on a
// multi-selection, "Chec&k all links" over a tree not yet listed, the stop command and the busy
// marks in the menu, and closing the window while checks hang on a server that never answers.
#include "app/MainWindow.h"
#include "checker/LinkProbe.h"
#include "core/LinkImage.h"
#include "core/VerdictWords.h"
#include "favorites/MovedAddresses.h"
#include "favorites/Rechecks.h"
#include "platform/Registry.h"
#include "tests/app/FavoritesFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/WindowParts.h"
#include "tests/checker/LoopbackServers.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ShownText.h"
#include "tests/support/When.h"

#include <QAccessible>
#include <QAction>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace mosswick::test;

namespace {

const std::string AllChecked = "Mosswick|0|All links checked !!|OK";
const std::string StillChecking = "Mosswick|0|Still checking links... Please wait.|OK";

class MainWindowChecks : public TFavoritesFixture {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(InitNetworking());
        Web = std::make_unique<TWebServer>();
    }
    static void TearDownTestSuite() { Web.reset(); }

    void SetUp() override {
        TFavoritesFixture::SetUp();
        Web->Hold();
    }
    void TearDown() override {
        Web->Release(); // no held answer keeps a server thread from the next test
        // No worker of this test may outlive it.
        if (Form) {
            EXPECT_TRUE(PumpUntil([this] { return Dispatcher().RunningWorkers() == 0; }));
        }
        Form.reset();
    }

    void Link(const std::string& Relative, const std::string& Address) {
        File(Relative, Shortcut(Address));
    }

    void Show(std::chrono::milliseconds ConnectTimeout = 2s,
              std::chrono::milliseconds TotalTimeout = 5s) {
        TProbeParams probe;
        probe.ConnectTimeout = ConnectTimeout;
        probe.TotalTimeout = TotalTimeout;
        probe.Resolve = Resolve;
        Form = std::make_unique<TMainWindow>(nullptr, Data, probe);
        Form->show();
    }

    // Path on a loopback server at Port under host name number Host of its own, so that checks,
    // which hold at most a few links of one host at once, may run six at once.
    std::string OnHost(int Host, int Port, const std::string& Path) {
        const std::string name = "h" + std::to_string(Host) + ".test";
        Resolve.push_back(LoopbackEntry(name, Port));
        return HostUrl(name, Port, Path);
    }
    std::vector<std::string> Resolve;

    TMSTreeNode* Root() const { return Form->Store().RootNode(); }
    const TCheckDispatcher& Dispatcher() const { return Form->Dispatcher(); }

    // A click on a node's label; with Ctrl, as the user adds it to the selection.
    void Click(TMSTreeNode* Node, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        const TRect r = Node->DisplayRect(true);
        QTest::mouseClick(TreeOf(*Form)->viewport(), Qt::LeftButton, Modifiers,
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    }

    // Every check counted out and the run's message answered.
    bool RunOver() {
        return PumpUntil([this] {
            return Dispatcher().ActiveChecks() == 0 &&
                   !EntryOf(*Form, "&Check link(s)")->isChecked() &&
                   !EntryOf(*Form, "Chec&k all links")->isChecked() &&
                   !QApplication::activeModalWidget();
        });
    }

    std::string DataFile(const char* Name) const { return Data + "/" + Name; }

    static std::unique_ptr<TWebServer> Web;
    TModalWatcher Boxes;
    std::unique_ptr<TMainWindow> Form;
};
std::unique_ptr<TWebServer> MainWindowChecks::Web;

TEST_F(MainWindowChecks, CheckLinksMarksTheSelectionAndShowsEachVerdict) {
    Link("Sites/ok.url", OnHost(1, Web->Port(), "/slow/200"));
    Link("Sites/gone.url", OnHost(2, Web->Port(), "/status/404"));
    Link("Sites/moved.url", OnHost(3, Web->Port(), "/redirect"));
    Link("Sites/mail.url", "mailto:someone@example.org");
    File("Sites/notes.txt", "not a shortcut");
    Link("Sites/other.url", Web->Url("/status/200"));
    Show();
    TMSTreeNode* sites = Child(Root(), "Sites");
    sites->Expand(false);
    const std::vector<TMSTreeNode*> picked = {
        Child(sites, "moved"), Child(sites, "ok"),   sites,
        Child(sites, "gone"),  Child(sites, "mail"), Child(sites, "notes")};
    TMSTreeNode* other = Child(sites, "other");
    Click(picked[0]);
    for (std::size_t i = 1; i < picked.size(); ++i)
        Click(picked[i], Qt::ControlModifier);
    ASSERT_EQ(TreeOf(*Form)->SelectionCount(), static_cast<int>(picked.size()));
    for (std::size_t i = 0; i < picked.size(); ++i)
        ASSERT_EQ(TreeOf(*Form)->Selections(static_cast<int>(i)), picked[i]);
    ASSERT_TRUE(EntryOf(*Form, "&Check link(s)")->isEnabled()); // the caret is on a link
    EXPECT_FALSE(EntryOf(*Form, "&Stop checking")->isEnabled());

    EntryOf(*Form, "&Check link(s)")->trigger();

    // Fewer than six, each on a host of its own: all handed out before any report is served. Links
    // show the checking image; the folder keeps its own.
    for (TMSTreeNode* node : picked) {
        if (node == sites)
            continue;
        EXPECT_EQ(node->ImageIndex(), imgLinkChecking) << node->Text();
    }
    EXPECT_EQ(picked[0]->SelectedIndex(), imgLinkChecking);
    EXPECT_EQ(sites->ImageIndex(), imgFolderClosed);
    EXPECT_EQ(other->ImageIndex(), imgLinkUnchecked);
    EXPECT_EQ(Dispatcher().ActiveChecks(), 4);
    EXPECT_TRUE(EntryOf(*Form, "&Check link(s)")->isChecked());
    EXPECT_FALSE(EntryOf(*Form, "Chec&k all links")->isChecked());
    EXPECT_TRUE(EntryOf(*Form, "&Stop checking")->isEnabled());

    // A second run while this one goes on is refused.
    EntryOf(*Form, "&Check link(s)")->trigger();
    ASSERT_TRUE(PumpUntil([this] { return Boxes.Seen.size() == 1; }));
    EXPECT_EQ(Boxes.Seen[0], StillChecking);
    EXPECT_TRUE(EntryOf(*Form, "&Check link(s)")->isChecked());

    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Boxes.Seen, (std::vector<std::string>{StillChecking, AllChecked}));
    const std::vector<std::pair<const char*, int>> verdicts = {
        {"moved", imgLinkOk},         {"ok", imgLinkOk},          {"gone", imgLinkBroken},
        {"mail", imgLinkUnsupported}, {"notes", imgLinkChecking}, {"other", imgLinkUnchecked}};
    for (const auto& [name, image] : verdicts) {
        EXPECT_EQ(Child(sites, name)->ImageIndex(), image) << name;
        EXPECT_EQ(Child(sites, name)->SelectedIndex(), image) << name;
    }
    const TCheckResults::TEntries remembered = {{"\\Sites\\moved.url", imgLinkOk},
                                                {"\\Sites\\ok.url", imgLinkOk},
                                                {"\\Sites\\gone.url", imgLinkBroken},
                                                {"\\Sites\\mail.url", imgLinkUnsupported}};
    EXPECT_EQ(Form->Store().CheckResults().Entries(), remembered);
    EXPECT_EQ(Web->Seen("User-Agent"),
              "Mozilla/5.0 (compatible; test_main_window_checks/" MOSSWICK_VERSION
              "; +https://www.example.org/software/freeware.shtml)");
    EXPECT_FALSE(EntryOf(*Form, "&Stop checking")->isEnabled());

    // The verdicts go to the status file at the close.
    Form->close();
    EXPECT_TRUE(fs::is_regular_file(DataFile(StatusFileName)));
}

// On a fresh window whose folders are not listed yet, the whole folder is listed first (with
// no placeholders left), then every link gets a verdict, "All links checked !!" once.
TEST_F(MainWindowChecks, CheckAllListsTheWholeTreeAndChecksEveryLink) {
    std::vector<std::pair<std::string, int>> links;
    // Answers that come at different times, so that the count of running checks reaches 0 only
    // at the end of the run.
    for (int i = 0; i < 4; ++i) {
        Link("A/ok" + std::to_string(i) + ".url",
             Web->Url("/slow/" + std::to_string(100 + 50 * i)));
        links.emplace_back("\\A\\ok" + std::to_string(i) + ".url", imgLinkOk);
        Link("A/B/C/bad" + std::to_string(i) + ".url", Web->Url("/status/500"));
        links.emplace_back("\\A\\B\\C\\bad" + std::to_string(i) + ".url", imgLinkBroken);
    }
    Link("top.url", "file://" + Favorites + "/A/ok0.url");
    links.emplace_back("\\top.url", imgLinkOk);
    File("readme.txt", "no address");
    Show();
    ASSERT_EQ(TreeOf(*Form)->Items().Count(), 5); // root, A and its placeholder, two files

    for (const bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "Chec&k all links" : "chk all");
        Boxes.Seen.clear();
        if (fromMenu)
            EntryOf(*Form, "Chec&k all links")->trigger();
        else
            ButtonOf(*Form, "chk all")->click();
        // The command returns at once, and the run goes on from the queue: its mark stays until
        // the last of the nine links is handed out.
        EXPECT_TRUE(EntryOf(*Form, "Chec&k all links")->isChecked());
        ASSERT_TRUE(RunOver());

        std::vector<std::string> texts;
        std::vector<int> images;
        for (TMSTreeNode* node = Root(); node; node = node->GetNext()) {
            texts.push_back(node->Text());
            images.push_back(node->ImageIndex());
        }
        EXPECT_EQ(std::count(texts.begin(), texts.end(), PlaceholderText), 0);
        EXPECT_EQ(std::count(images.begin(), images.end(), imgLinkOk), 5);
        EXPECT_EQ(std::count(images.begin(), images.end(), imgLinkBroken), 4);
        EXPECT_EQ(TreeOf(*Form)->Items().Count(), 14);
        EXPECT_EQ(Form->windowTitle().toStdString(), "Bookmarks  : 10 items");
        for (const auto& [path, image] : links)
            EXPECT_EQ(Form->Store().CheckResults().LookUp(path), image) << path;
        EXPECT_EQ(Form->Store().CheckResults().Count(), static_cast<int>(links.size()));
        ASSERT_TRUE(Child(Root(), "readme"));
        EXPECT_EQ(Child(Root(), "readme")->ImageIndex(), imgLinkUnchecked);
        EXPECT_EQ(Boxes.Seen, std::vector<std::string>{AllChecked});
    }
}

// What the pointer resting on Node's row shows, as plain text; empty when nothing shows.
std::string RowTip(TMainWindow& Form, TMSTreeNode* Node) {
    const TRect r = Node->DisplayRect(true);
    const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QWidget* viewport = TreeOf(Form)->viewport();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &help);
    if (!QToolTip::isVisible())
        return {};
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QToolTip::hideText();
    return shown.toPlainText().toStdString();
}

// A server's phrase is text, never markup: the reason panel, the tooltip it shows when the
// pointer rests on it, and the row's tooltip all show the phrase as the server sent it.
TEST_F(MainWindowChecks, MarkupInAServersPhraseShowsAsText) {
    const std::string phrase =
        "<img src=/usr/share/pixmaps/debian-logo.png width=300> <b>bold</b> <i>it</i>";
    TRawServer server("HTTP/1.1 404 " + phrase +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    Link("markup.url", server.Url());
    Show();
    TMSTreeNode* link = Child(Root(), "markup");
    Click(link);
    EntryOf(*Form, "&Check link(s)")->trigger();
    ASSERT_TRUE(RunOver());
    Click(link);

    // The panel adds the link's history after the reason.
    const std::string line = "404 " + phrase;
    EXPECT_EQ(StatusTextOf(*Form, "Status").toStdString().rfind(line + "; broken since ", 0), 0u);
    EXPECT_EQ(AsDrawn(StatusPanelOf(*Form, "Status")->toolTip()).rfind(line + "; broken since ", 0),
              0u);
    EXPECT_NE(RowTip(*Form, link).find("\n" + line + "\n"), std::string::npos);
}

// At the design width the reason panel takes the width its reason needs and the address panel
// the rest; a reason wider than two thirds of the bar ends in "...", whole in the tooltip and for
// screen readers; with no reason the panels have the widths of the design.
TEST_F(MainWindowChecks, TheReasonPanelTakesTheWidthItsReasonNeeds) {
    std::string phrase = "Not Found";
    for (int word = 0; word < 30; ++word)
        phrase += " word" + std::to_string(word);
    TRawServer server("HTTP/1.1 404 " + phrase +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    Link("Sites/gone.url", Web->Url("/status/404"));
    Link("Sites/wordy.url", server.Url());
    Show();
    ASSERT_EQ(Form->width(), 462); // the design width
    const int designAddress = Form->frameGeometry().width() - 90;
    QLabel* address = StatusPanelOf(*Form, "Address under the pointer");
    QLabel* reason = StatusPanelOf(*Form, "Status");
    TMSTreeNode* sites = Child(Root(), "Sites");
    sites->Expand(false);
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    const auto laidOut = [] { QCoreApplication::processEvents(); };
    laidOut();
    const int bar = address->width() + reason->width();
    EXPECT_EQ(address->width(), designAddress);

    Click(Child(sites, "gone"));
    laidOut();
    const QString gone = StatusTextOf(*Form, "Status");
    ASSERT_EQ(gone.toStdString().rfind("404 Not Found; broken since ", 0), 0u);
    EXPECT_EQ(reason->text(), gone); // whole
    EXPECT_GE(reason->contentsRect().width(), reason->fontMetrics().horizontalAdvance(gone));
    EXPECT_GT(reason->width(), bar - designAddress); // wider than the design gave it
    EXPECT_EQ(address->width() + reason->width(), bar);

    Click(Child(sites, "wordy"));
    laidOut();
    const QString wordy = StatusTextOf(*Form, "Status");
    ASSERT_TRUE(wordy.startsWith("404 Not Found word0 word1 ") && wordy.contains("; broken since "))
        << wordy.toStdString(); // a server's phrase is kept only so long
    EXPECT_EQ(reason->width(), Form->statusBar()->width() * 2 / 3);
    EXPECT_TRUE(reason->text().endsWith("...")) << reason->text().toStdString();
    EXPECT_TRUE(wordy.startsWith(reason->text().chopped(3)));
    EXPECT_LE(reason->fontMetrics().horizontalAdvance(reason->text()),
              reason->contentsRect().width());
    EXPECT_EQ(AsDrawn(reason->toolTip()), wordy.toStdString());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(reason)->text(QAccessible::Description),
              "Status"); // what the panel tells, not its tooltip's markup
    EXPECT_EQ(address->width() + reason->width(), bar);

    Click(sites); // a folder has no reason
    laidOut();
    EXPECT_EQ(reason->text(), "");
    EXPECT_EQ(address->width(), designAddress);
    EXPECT_EQ(address->width() + reason->width(), bar);
}

// After a run: the totals in the status bar, each link's verdict and reason in its tooltip, a
// folder's counts in its own, and the selected link's reason in the second panel; all of it
// again after a restart.
TEST_F(MainWindowChecks, ReasonsShowInTooltipsAndTheStatusBar) {
    Link("Sites/gone.url", Web->Url("/status/404"));
    Link("Sites/moved.url", Web->Url("/redirect"));
    Link("Sites/mail.url", "mailto:someone@example.org");
    Link("Sites/wall.url", Web->Url("/status/403"));
    Link("top.url", Web->Url("/status/200"));
    Show();
    TMSTreeNode* sites = Child(Root(), "Sites");
    sites->Expand(false); // every link listed: "chk all" takes the tree as it is
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{AllChecked});
    EXPECT_EQ(Form->statusBar()->currentMessage().toStdString(),
              "2 working \u00B7 1 broken \u00B7 1 blocked \u00B7 1 not checkable");

    const std::string blocked = "blocked: the site refused an automated check (403 Forbidden); "
                                "open it to see";
    EXPECT_EQ(RowTip(*Form, Child(sites, "wall")).rfind("Blocked (orange bar)\n" + blocked, 0), 0u);
    const std::string tip = RowTip(*Form, Child(sites, "gone"));
    EXPECT_EQ(tip.rfind("Broken (red X)\n404 Not Found\nChecked 20", 0), 0u) << tip;
    EXPECT_NE(
        RowTip(*Form, Child(sites, "moved"))
            .find("200 OK, after 1 redirection\nMoved permanently to: " + Web->Url("/status/200")),
        std::string::npos);
    EXPECT_EQ(
        RowTip(*Form, sites),
        "Links listed below: 1 working, 1 broken, 1 blocked, 1 not checkable, 0 not checked yet\n" +
            std::string(IconLegend));

    Click(Child(sites, "mail"));
    EXPECT_EQ(StatusTextOf(*Form, "Status").toStdString(),
              "not checkable: the address has no file:///, ftp://, http:// or https://");
    EXPECT_TRUE(Form->statusBar()->currentMessage().isEmpty()); // the panels are back

    Form->close();
    ASSERT_TRUE(fs::exists(DataFile(ReasonsFileName)));
    Show();
    sites = Child(Root(), "Sites");
    sites->Expand(false);
    Click(Child(sites, "gone"));
    // The reason and the history come back with the next start.
    EXPECT_EQ(StatusTextOf(*Form, "Status").toStdString().rfind("404 Not Found; broken since ", 0),
              0u);
    // Kept as broken in the status file, blocked again by its reason.
    EXPECT_EQ(Child(sites, "wall")->ImageIndex(), imgLinkBlocked);
    Click(Child(sites, "wall"));
    EXPECT_EQ(StatusTextOf(*Form, "Status").toStdString().rfind(blocked + "; blocked since ", 0),
              0u);
}

// "Select broken &links" gathers the broken links of the whole tree, listing the folders they
// are in, as a selection that "&Check link(s)" then works on.
TEST_F(MainWindowChecks, SelectBrokenGathersAcrossFoldersNotListed) {
    Link("Deep/Inner/old.url", Web->Url("/status/500"));
    for (int i = 0; i < 5; ++i) // more links than the first listing shows: "chk all" lists all
        Link("Deep/Inner/fine" + std::to_string(i) + ".url", Web->Url("/status/200"));
    Link("Other/fine.url", Web->Url("/status/200"));
    Link("gone.url", Web->Url("/status/404"));
    Show();
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    ButtonOf(*Form, "refresh")
        ->click(); // a fresh listing: the top level, every folder with its placeholder
    ASSERT_EQ(Child(Child(Root(), "Deep"), "Inner"), nullptr);

    EntryOf(*Form, "Select broken &links")->trigger();
    std::vector<std::string> selected;
    for (int i = 0; i < TreeOf(*Form)->SelectionCount(); ++i)
        selected.push_back(Form->Store().ItemPath(TreeOf(*Form)->Selections(i)));
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<std::string>{"\\Deep\\Inner\\old.url", "\\gone.url"}));
    EXPECT_NE(Child(Child(Root(), "Other"), PlaceholderText), nullptr); // left unlisted

    Boxes.Seen.clear();
    EntryOf(*Form, "&Check link(s)")->trigger();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Form->statusBar()->currentMessage().toStdString(),
              "0 working \u00B7 2 broken \u00B7 0 blocked \u00B7 0 not checkable");
}

// "&Stop checking" is offered while a run hands out links (each on a host of its own); given while
// the seventh link waits for a free worker, that link still starts and no later one does. A new run
// then works. Choosing "Chec&k all links" again meanwhile is ignored, and the menu, which flips a
// check mark when its entry is chosen, leaves the run's mark as it is.
TEST_F(MainWindowChecks, StopWhileTheSeventhWaits) {
    for (int i = 0; i < 10; ++i)
        Link("L" + std::to_string(i) + ".url", OnHost(i, Web->Port(), "/held/stop"));
    Show();
    bool offered = false;
    bool markKept = false;
    QString heard;
    TWhen stop([this] { return Dispatcher().ActiveChecks() == 6; },
               [&] {
                   EntryOf(*Form, "Chec&k all links")->trigger();
                   markKept = EntryOf(*Form, "Chec&k all links")->isChecked() &&
                              Dispatcher().CheckAllMarked();
                   offered = EntryOf(*Form, "&Stop checking")->isEnabled();
                   EntryOf(*Form, "&Stop checking")->trigger();
                   heard = Form->statusBar()->currentMessage();
                   Web->Release();
               });

    ButtonOf(*Form, "chk all")->click();

    ASSERT_TRUE(PumpUntil([&] { return stop.Done(); }));
    EXPECT_TRUE(markKept);
    EXPECT_TRUE(offered);
    EXPECT_EQ(heard, "Stopping: waiting for 6 running checks"); // the stop is seen to be heard
    EXPECT_TRUE(Dispatcher().StopRequested());
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Form->Store().CheckResults().Count(), 7);
    // In document order: the first seven, and no later one.
    std::vector<int> images;
    for (TMSTreeNode* node = Root()->GetFirstChild(); node; node = node->GetNextSibling())
        images.push_back(node->ImageIndex());
    std::vector<int> expected(10, imgLinkUnchecked);
    std::fill_n(expected.begin(), 7, imgLinkOk);
    EXPECT_EQ(images, expected);
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{AllChecked});

    TMSTreeNode* last = Root()->GetLastChild();
    TreeOf(*Form)->SetSelected(last);
    EntryOf(*Form, "&Check link(s)")->trigger();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(last->ImageIndex(), imgLinkOk);
}

// The window closes at once while checks hang on a server that never answers: right after six
// selected links were handed out, and while a check-all run has two links still waiting in the
// queue. Both data files are written at the close and nothing after it: the six workers are told
// to give up and end long before their own time-outs, no message is shown, nothing crashes.
TEST_F(MainWindowChecks, ClosingWhileChecksHangEndsAtOnceAndDropsLateVerdicts) {
    // The user relies on the window going at once however the checks hang: the close waits
    // kCloseJoinLimit (a second) at most for the workers. The bound adds room for writing the
    // data files in a checked build on a loaded machine, and lies far below the minute that
    // only the close may cut short here.
    constexpr auto kCloseLimit = TCheckDispatcher::kCloseJoinLimit + 4s;
    for (const bool whileQueued : {false, true}) {
        SCOPED_TRACE(whileQueued ? "two links waiting in the queue" : "six selected links");
        fs::remove_all(Favorites);
        fs::remove_all(Data);
        fs::create_directories(Data);
        Boxes.Seen.clear();
        auto silent = std::make_unique<TRawServer>(TRawServer::rmSilent);
        const int count = whileQueued ? 8 : 6;
        for (int i = 0; i < count; ++i)
            Link("L" + std::to_string(i) + ".url",
                 OnHost(i, silent->Port(), "/" + std::to_string(i)));
        Show(30s, 60s); // only the close may end these checks

        std::chrono::steady_clock::duration closing{};
        const auto timed = [&](const std::function<void()>& Close) {
            const auto begun = std::chrono::steady_clock::now();
            Close();
            closing = std::chrono::steady_clock::now() - begun;
        };
        if (whileQueued) {
            TWhen close([this] { return Dispatcher().ActiveChecks() == 6; },
                        [&] { timed([this] { ButtonOf(*Form, "exit")->click(); }); });
            ButtonOf(*Form, "chk all")->click();
            ASSERT_TRUE(PumpUntil([&] { return close.Done(); }));
        } else {
            for (TMSTreeNode* node = Root()->GetFirstChild(); node; node = node->GetNextSibling())
                Click(node, Qt::ControlModifier);
            EntryOf(*Form, "&Check link(s)")->trigger();
            timed([this] { Form->close(); });
        }

        EXPECT_FALSE(Form->isVisible());
        EXPECT_LT(closing, kCloseLimit);
        ASSERT_TRUE(fs::is_regular_file(DataFile(SnapshotFileName)));
        ASSERT_TRUE(fs::is_regular_file(DataFile(StatusFileName)));
        const std::string snapshot = readBytes(DataFile(SnapshotFileName));
        const std::string status = readBytes(DataFile(StatusFileName));
        // None of the six is left inside the network library.
        EXPECT_TRUE(PumpUntil([this] { return Dispatcher().RunningWorkers() == 0; }));

        // Nothing that comes after the close changes a file or shows a box.
        silent.reset();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Boxes.Seen.empty());
        EXPECT_EQ(readBytes(DataFile(SnapshotFileName)), snapshot);
        EXPECT_EQ(readBytes(DataFile(StatusFileName)), status);
        for (TMSTreeNode* node = Root()->GetFirstChild(); node; node = node->GetNextSibling())
            EXPECT_NE(node->ImageIndex(), imgLinkBroken) << node->Text();
        Form.reset();
    }
}

// Every link of the tree, as a multi-selection.
void SelectAllLinks(TMainWindow& Form) {
    std::vector<TMSTreeNode*> links;
    for (TMSTreeNode* node = TreeOf(Form)->Items().GetFirstNode(); node; node = node->GetNext())
        if (node->ImageIndex() != imgFolderClosed)
            links.push_back(node);
    TreeOf(Form)->SetSelected(links.front());
    for (TMSTreeNode* node : links)
        TreeOf(Form)->AddToSelection(node);
}

// Against a server's redirections: only the links that moved by permanent redirections alone
// get their final address written, after one question; they are checked again at once and no
// longer show a move. The tooltip says where a link moved before.
TEST_F(MainWindowChecks, MovedAddressesFollowOnlyPermanentRedirections) {
    const std::string target = Web->Url("/status/200");
    const struct {
        const char* name;
        const char* path;
        bool rewritten;
    } cases[] = {
        {"p301", "/go/301/status/200", true},
        {"p308", "/go/308/status/200", true},
        {"p301p308", "/go/301/go/308/status/200", true},
        {"t302", "/go/302/status/200", false},
        {"t303", "/go/303/status/200", false},
        {"t307", "/go/307/status/200", false},
        {"p301t302", "/go/301/go/302/status/200", false},
        {"t302p301", "/go/302/go/301/status/200", false},
        {"p301gone", "/go/301/status/404", false},
        {"direct", "/status/200", false},
    };
    for (const auto& c : cases)
        Link(std::string("Moves/") + c.name + ".url", Web->Url(c.path));
    // A shortcut as browsers write them: more sections, CRLF lines.
    const auto shortcut = [](const std::string& Address) {
        return "[DEFAULT]\r\nBASEURL=" + Address + "\r\n[InternetShortcut]\r\nURL=" + Address +
               "\r\nIconIndex=0\r\n[Other]\r\nURL=" + Address + "\r\n";
    };
    File("Moves/full.url", shortcut(Web->Url("/go/308/status/200")));
    Show();
    TMSTreeNode* moves = Child(Root(), "Moves");
    moves->Expand(false);
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    EXPECT_NE(RowTip(*Form, Child(moves, "p301p308")).find("Moved permanently to: " + target),
              std::string::npos);
    EXPECT_NE(RowTip(*Form, Child(moves, "t302")).find("Final address: " + target),
              std::string::npos);

    Boxes.Seen.clear();
    Boxes.Press = "&Yes";
    SelectAllLinks(*Form);
    EntryOf(*Form, "Apply &moved addresses")->trigger();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Boxes.Seen, (std::vector<std::string>{
                              "Confirm|4|Write the new addresses of 4 moved links into their "
                              "shortcuts?|&Yes,Cancel",
                              AllChecked}));
    for (const auto& c : cases)
        EXPECT_EQ(readBytes(Favorites + "/Moves/" + c.name + ".url"),
                  Shortcut(c.rewritten ? target : Web->Url(c.path)))
            << c.name;
    std::string full = shortcut(Web->Url("/go/308/status/200"));
    const std::size_t value = full.find("URL=", full.find("[InternetShortcut]")) + 4;
    full.replace(value, Web->Url("/go/308/status/200").size(), target);
    EXPECT_EQ(readBytes(Favorites + "/Moves/full.url"), full);
    const std::string tip = RowTip(*Form, Child(moves, "p301"));
    EXPECT_EQ(tip.rfind("Working (tick)\n200 OK\nChecked 20", 0), 0u) << tip;

    // Nothing moved any more: a plain message, no question, nothing checked.
    Boxes.Seen.clear();
    EntryOf(*Form, "Apply &moved addresses")->trigger();
    ASSERT_TRUE(PumpUntil([this] { return !Boxes.Seen.empty(); }));
    EXPECT_EQ(Boxes.Seen,
              std::vector<std::string>{"Mosswick|0|" + std::string(MsgNoMovedLinks) + "|OK"});
}

// A page moved to an address longer than a shortcut gives back (2,047 characters) is never
// written: the bookmark would read back cut and lead nowhere. Its tooltip says where it moved
// and why that is not written; a short move beside it is written as usual.
TEST_F(MainWindowChecks, MovesToAddressesTooLongForAShortcutAreRefusedWithTheirReason) {
    Link("long2129.url", Web->Url("/moveto/2129"));
    Link("long5000.url", Web->Url("/moveto/5000"));
    Link("short.url", Web->Url("/redirect"));
    Show();
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    for (const char* name : {"long2129", "long5000"}) {
        const std::string length = std::string(name).substr(4, 1) + "," + (name + 5);
        const std::string tip = RowTip(*Form, Child(Root(), name));
        EXPECT_NE(tip.find("Moved permanently to: " + Web->Url("/status/200?pad=xxx")),
                  std::string::npos)
            << tip;
        EXPECT_NE(tip.find("\nNot written into the shortcut: it is " + length +
                           " characters long; a shortcut gives back 2,047 at most\n"),
                  std::string::npos)
            << tip;
    }

    Boxes.Seen.clear();
    Boxes.Press = "&Yes";
    SelectAllLinks(*Form);
    EntryOf(*Form, "Apply &moved addresses")->trigger();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Boxes.Seen,
              (std::vector<std::string>{"Confirm|4|Write the new address of 1 moved link into its "
                                        "shortcut?|&Yes,Cancel",
                                        AllChecked}));
    EXPECT_EQ(readBytes(Favorites + "/long2129.url"), Shortcut(Web->Url("/moveto/2129")));
    EXPECT_EQ(readBytes(Favorites + "/long5000.url"), Shortcut(Web->Url("/moveto/5000")));
    EXPECT_EQ(readBytes(Favorites + "/short.url"), Shortcut(Web->Url("/status/200")));
}

// "Select &duplicates" lists every folder, selects each link that repeats an earlier one's
// address (after normalisation), names the first in the repeat's tooltip, and "&Delete" then
// sends exactly the repeats to the trash.
TEST_F(MainWindowChecks, DuplicatesAcrossFoldersAreSelectedForTheDelete) {
    Link("Keep.url", "http://Example.org");
    Link("A/Copy.url", "http://example.org:80/#top");
    Link("A/B/Again.url", "HTTP://EXAMPLE.ORG/");
    Link("A/B/Secure.url", "https://example.org/");
    Link("C/Query.url", "http://example.org/?q=1");
    Show();
    ASSERT_NE(Child(Child(Root(), "A"), PlaceholderText), nullptr);
    // The last key pressed held Shift (as Shift+F10 does), which a move of the caret would
    // take for a range.
    Click(Child(Root(), "Keep"));
    QTest::keyClick(TreeOf(*Form), Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_EQ(TreeOf(*Form)->SelectionCount(), 2);

    EntryOf(*Form, "Select &duplicates")->trigger();
    std::vector<std::string> selected;
    for (int i = 0; i < TreeOf(*Form)->SelectionCount(); ++i)
        selected.push_back(Form->Store().ItemPath(TreeOf(*Form)->Selections(i)));
    std::sort(selected.begin(), selected.end());
    // Keep.url comes first in document order only if the disk lists it before folder A.
    std::vector<std::string> all = {"\\A\\B\\Again.url", "\\A\\Copy.url", "\\Keep.url"};
    TMSTreeNode* first = nullptr;
    for (TMSTreeNode* node = TreeOf(*Form)->Items().GetFirstNode(); node && !first;
         node = node->GetNext())
        if (node->Text() == "Keep" || node->Text() == "Copy" || node->Text() == "Again")
            first = node;
    ASSERT_NE(first, nullptr);
    all.erase(std::find(all.begin(), all.end(), Form->Store().ItemPath(first)));
    EXPECT_EQ(selected, all);
    for (int i = 0; i < TreeOf(*Form)->SelectionCount(); ++i) {
        TMSTreeNode* repeat = TreeOf(*Form)->Selections(i);
        EXPECT_TRUE(repeat->Parent()->Expanded());
        const std::string tip = RowTip(*Form, repeat);
        EXPECT_NE(tip.find("\nSame address as " + Form->Store().ItemPath(first)), std::string::npos)
            << tip;
    }
    EXPECT_EQ(RowTip(*Form, first).find("Same address"), std::string::npos);

    Boxes.Press = "&Yes";
    EntryOf(*Form, "&Delete")->trigger();
    ASSERT_TRUE(PumpUntil([this] { return !Boxes.Seen.empty(); }));
    for (const std::string& repeat : all) {
        std::string disk = repeat;
        std::replace(disk.begin(), disk.end(), '\\', '/');
        EXPECT_FALSE(fs::exists(Favorites + disk)) << repeat;
    }
    EXPECT_TRUE(fs::exists(Favorites + "/A/B/Secure.url"));
    EXPECT_TRUE(fs::exists(Favorites + "/C/Query.url"));
}

// "Save report..." writes the remembered verdicts to the file the dialog gives; a cancelled
// dialog writes nothing.
TEST_F(MainWindowChecks, SaveReportWritesTheChosenFile) {
    const std::string target = Web->Url("/status/200");
    Link("Sites/gone.url", Web->Url("/status/404"));
    Link("ok.url", Web->Url("/go/301/status/200"));
    Show();
    Child(Root(), "Sites")->Expand(false);
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());

    std::string chosen;
    Form->SetReportFileChoice([&] { return chosen; });
    EntryOf(*Form, "Save report...")->trigger(); // cancelled
    chosen = Data + "/report.csv";
    EXPECT_FALSE(fs::exists(chosen));

    EntryOf(*Form, "Save report...")->trigger();
    const std::string report = readBytes(chosen);
    EXPECT_EQ(report.rfind("Item path,Address,Verdict,Reason,Final address,Checked,Verdict "
                           "since,Checks in a row,Last worked\r\n"
                           "\\ok.url," +
                               Web->Url("/go/301/status/200") +
                               ",Working,\"200 OK, after 1 redirection\"," + target + ",20",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find("Z\r\n\\Sites\\gone.url," + Web->Url("/status/404") +
                          ",Broken,404 Not Found,,20"),
              std::string::npos)
        << report;
}

// A report saved while "Check all links" hands out links lists the excluded links' folders, yet
// gives no link the run has not reached its old verdict back.
TEST_F(MainWindowChecks, AReportDuringACheckOfAllLinksLeavesItsMarks) {
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
        Link(std::string(name) + ".url", Web->Url(std::string("/held/") + name));
    Show();
    Form->Store().CheckResults().Record("\\h.url", imgLinkBroken);
    Form->Store().Exclusions().Add("\\Intranet");
    ButtonOf(*Form, "chk all")->click();
    TMSTreeNode* h = Child(Root(), "h");
    ASSERT_EQ(h->ImageIndex(), imgLinkUnchecked); // the run has not reached it
    const std::string chosen = Data + "/report.csv";
    Form->SetReportFileChoice([&] { return chosen; });
    EntryOf(*Form, "Save report...")->trigger();
    EXPECT_NE(readBytes(chosen).find("\\h.url,"), std::string::npos);
    EXPECT_EQ(h->ImageIndex(), imgLinkUnchecked);
    Web->Release();
    ASSERT_TRUE(RunOver());
}

// The new entries read in their place and take letters no other entry of the menu uses.
TEST_F(MainWindowChecks, MenuEntriesKeepTheirOrderAndUniqueAccelerators) {
    Show();
    QStringList captions;
    QList<QChar> letters;
    for (QAction* action : ContextMenuOf(*Form)->actions()) {
        if (action->isSeparator())
            continue;
        captions << action->text();
        const qsizetype amp = action->text().indexOf('&');
        if (amp >= 0)
            letters << action->text().at(amp + 1).toLower();
    }
    EXPECT_EQ(captions.join('|').toStdString(),
              "&Item ...|&Check link(s)|&Browse url|Ex&pand ...|Chec&k all links|&Stop checking|"
              "Select broken &links|Select &duplicates|&Find...|Apply &moved addresses|"
              "Save report...|"
              "&Help ...|&About ...|E&xit|Browser b&ookmarks ...|Check a&gain ...|"
              "Open a&rchived copy");
    for (const QChar letter : letters)
        EXPECT_EQ(letters.count(letter), 1) << QString(letter).toStdString();
    QStringList again;
    for (QAction* action : EntryOf(*Form, "Check a&gain ...")->menu()->actions())
        if (!action->isSeparator())
            again << action->text();
    EXPECT_EQ(again.join('|').toStdString(), "Check &stale links|Check &broken links again|"
                                             "Check links in &folder|&Don't check|"
                                             "Stale link a&ge...");
}

// The pointer resting on a link, and the status bar once it is picked, tell since when its
// verdict holds and how many checks in a row gave it: a link that failed, worked and failed
// again is broken since the last check, and last worked at the one before.
TEST_F(MainWindowChecks, HistoryAfterAFailAWorkAndAFail) {
    Link("turns.url", Web->Url("/turns/history"));
    Link("dead.url", Web->Url("/status/404"));
    Show();
    for (int run = 0; run < 3; ++run) {
        ButtonOf(*Form, "chk all")->click();
        ASSERT_TRUE(RunOver());
    }
    ASSERT_EQ(Web->Served("/turns/history"), 3);
    // The day of the last check (a run may cross midnight).
    const TLinkHistoryEntry* turns = Form->Store().History().LookUp("\\turns.url");
    ASSERT_NE(turns, nullptr);
    const std::string today = DayText(turns->LastChecked);
    Click(Child(Root(), "turns"));
    EXPECT_EQ(StatusTextOf(*Form, "Status").toStdString(),
              "404 Not Found; broken since " + today + " (1 check)");
    const std::string tip = RowTip(*Form, Child(Root(), "turns"));
    EXPECT_NE(tip.find("\nbroken since " + today + " (1 check)\nLast worked " + today),
              std::string::npos)
        << tip;
    Click(Child(Root(), "dead"));
    EXPECT_EQ(StatusTextOf(*Form, "Status").toStdString(),
              "404 Not Found; broken since " + today + " (3 checks in a row)");
}

// "Check stale links" asks the server only for links never checked or checked longer ago than
// the stale age, reports as a check of all links does, and sends nothing when nothing is stale.
// While a run goes on it is refused, as is "Check broken links again".
TEST_F(MainWindowChecks, StaleRecheckAsksOnlyForStaleLinks) {
    for (const char* name : {"fresh", "old", "never"})
        Link(std::string("Sites/") + name + ".url", Web->Url(std::string("/status/200/") + name));
    Link("held.url", Web->Url("/held/stale"));
    Show();
    ButtonOf(*Form, "chk all")->click();
    Web->Release();
    ASSERT_TRUE(RunOver());
    Web->Hold();
    TFavoritesStore& store = Form->Store();
    // Older than any stale age the settings may hold.
    TLinkHistoryEntry old = *store.History().LookUp("\\Sites\\old.url");
    old.LastChecked -= std::int64_t(kMaxStaleDays + 1) * 24 * 60 * 60;
    store.History().Record("\\Sites\\old.url", old);
    store.History().Remove("\\Sites\\never.url");
    store.CheckReasons().Remove("\\Sites\\never.url");
    store.History().Remove("\\held.url"); // stale, and held: the run is still going on below
    store.CheckReasons().Remove("\\held.url");

    Boxes.Seen.clear();
    EntryOf(*Form, "Check &stale links")->trigger();
    ASSERT_TRUE(PumpUntil([this] { return Dispatcher().ActiveChecks() > 0; }));
    EntryOf(*Form, "Check &stale links")->trigger();
    EntryOf(*Form, "Check &broken links again")->trigger();
    ASSERT_TRUE(PumpUntil([this] { return Boxes.Seen.size() == 2; }));
    Web->Release();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Boxes.Seen, (std::vector<std::string>{StillChecking, StillChecking, AllChecked}));
    EXPECT_EQ(Web->Served("/status/200/fresh"), 1);
    EXPECT_EQ(Web->Served("/status/200/old"), 2);
    EXPECT_EQ(Web->Served("/status/200/never"), 2);
    EXPECT_EQ(Form->statusBar()->currentMessage().toStdString(),
              "3 working \u00B7 0 broken \u00B7 0 blocked \u00B7 0 not checkable");

    // Nothing stale now: not one request, and the run still ends as a run does.
    const int before = Web->Requests();
    Boxes.Seen.clear();
    EntryOf(*Form, "Check &stale links")->trigger();
    ASSERT_TRUE(PumpUntil([this] { return !Boxes.Seen.empty(); }));
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{AllChecked});
    EXPECT_EQ(Web->Requests(), before);
    EXPECT_EQ(Form->statusBar()->currentMessage().toStdString(),
              "0 working \u00B7 0 broken \u00B7 0 blocked \u00B7 0 not checkable");
}

// "Check broken links again" takes the broken and the blocked links and leaves the working
// ones, and the links not checked yet, alone; their verdicts stay on the tree.
TEST_F(MainWindowChecks, BrokenAgainTakesOnlyBrokenAndBlockedLinks) {
    Link("ok.url", Web->Url("/status/200/again"));
    Link("gone.url", Web->Url("/status/404/again"));
    Link("wall.url", Web->Url("/status/403/again"));
    Show();
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    Link("new.url", Web->Url("/status/200/new"));
    EntryOf(*Form, "Check &broken links again")->trigger();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Web->Served("/status/200/again"), 1);
    EXPECT_EQ(Web->Served("/status/404/again"), 2);
    EXPECT_EQ(Web->Served("/status/403/again"), 2);
    EXPECT_EQ(Web->Served("/status/200/new"), 0);
    EXPECT_EQ(Child(Root(), "ok")->ImageIndex(), imgLinkOk);
    EXPECT_EQ(Child(Root(), "wall")->ImageIndex(), imgLinkBlocked);
}

// "Don't check" on a folder: its links show the not-checkable mark with the reason, and no run
// sends them a request, a check of all links nor one of the selection; a second "Don't check"
// takes the choice back. The choice lasts into the next start.
TEST_F(MainWindowChecks, AnExcludedFolderSendsNoRequest) {
    Link("Intranet/a.url", Web->Url("/status/200/intranet-a"));
    Link("Intranet/Deep/b.url", Web->Url("/status/200/intranet-b"));
    Link("public.url", Web->Url("/status/200/public"));
    Show();
    TMSTreeNode* intranet = Child(Root(), "Intranet");
    Click(intranet);
    EntryOf(*Form, "&Don't check")->trigger();
    intranet->Expand(false);
    TMSTreeNode* a = Child(intranet, "a");
    EXPECT_EQ(a->ImageIndex(), imgLinkUnsupported);
    EXPECT_EQ(RowTip(*Form, a), "Not checkable (plus)\n" + std::string(ReasonExcluded));

    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    intranet = Child(Root(), "Intranet"); // listed anew by the run
    intranet->Expand(false);
    Click(Child(intranet, "a"));
    EntryOf(*Form, "&Check link(s)")->trigger();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Web->Served("/status/200/intranet-a"), 0);
    EXPECT_EQ(Web->Served("/status/200/intranet-b"), 0);
    EXPECT_EQ(Web->Served("/status/200/public"), 1);
    EXPECT_EQ(Child(intranet, "a")->ImageIndex(), imgLinkUnsupported);
    EXPECT_EQ(StatusTextOf(*Form, "Status").toStdString(), ReasonExcluded);

    Form->close();
    Show();
    EXPECT_TRUE(Form->Store().Exclusions().Covers("\\Intranet\\Deep\\b.url"));
    Click(Child(Root(), "Intranet"));
    EntryOf(*Form, "&Don't check")->trigger();
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Web->Served("/status/200/intranet-a"), 1);
    EXPECT_EQ(Web->Served("/status/200/intranet-b"), 1);
}

// A run that starts no check, all its links excluded, ends as any run does: the totals in the
// status bar and "All links checked !!", never stuck at "Checked 0 of 0".
TEST_F(MainWindowChecks, ARunOfExcludedLinksEnds) {
    Link("Intranet/a.url", Web->Url("/status/200/excluded-a"));
    Link("Intranet/b.url", Web->Url("/status/200/excluded-b"));
    Show();
    Click(Child(Root(), "Intranet"));
    EntryOf(*Form, "&Don't check")->trigger();
    TMSTreeNode* intranet = Child(Root(), "Intranet");
    intranet->Expand(false);
    const std::string totals = "0 working \u00B7 0 broken \u00B7 0 blocked \u00B7 0 not checkable";
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "check all" : "check the selection");
        Boxes.Seen.clear();
        if (all) {
            ButtonOf(*Form, "chk all")->click();
        } else {
            Click(Child(intranet, "a"));
            Click(Child(intranet, "b"), Qt::ControlModifier);
            EntryOf(*Form, "&Check link(s)")->trigger();
        }
        ASSERT_TRUE(PumpUntil([this] { return !Boxes.Seen.empty(); }));
        EXPECT_TRUE(RunOver());
        EXPECT_EQ(Boxes.Seen, std::vector<std::string>{AllChecked});
        EXPECT_EQ(Form->statusBar()->currentMessage().toStdString(), totals);
    }
    EXPECT_EQ(Web->Served("/status/200/excluded-a") + Web->Served("/status/200/excluded-b"), 0);
}

// Stands for the user's browser: records what the opener is handed.
class TOpenedUrls : public QObject {
    Q_OBJECT
public:
    QStringList Opened;
public slots:
    void open(const QUrl& Url) { Opened << Url.toString(); }
};

// "Open archived copy" hands the web archive's address for the broken link, at its shortcut
// file's date, to the opener of "Browse url"; for a working link it is not offered.
TEST_F(MainWindowChecks, ArchivedCopyGoesToTheOpener) {
    const std::string address = Web->Url("/status/404/archived");
    Link("gone.url", address);
    Link("fine.url", Web->Url("/status/200/archived"));
    fs::last_write_time(Favorites + "/gone.url",
                        fs::file_time_type::clock::from_sys(
                            std::chrono::sys_seconds(std::chrono::seconds(1614834367))));
    Show();
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    TOpenedUrls browser;
    QDesktopServices::setUrlHandler("https", &browser, "open");

    Click(Child(Root(), "fine"));
    emit ContextMenuOf(*Form)->aboutToShow();
    EXPECT_FALSE(EntryOf(*Form, "Open a&rchived copy")->isEnabled());
    Click(Child(Root(), "gone"));
    emit ContextMenuOf(*Form)->aboutToShow();
    ASSERT_TRUE(EntryOf(*Form, "Open a&rchived copy")->isEnabled());
    EntryOf(*Form, "Open a&rchived copy")->trigger();
    QDesktopServices::unsetUrlHandler("https");

    EXPECT_EQ(browser.Opened, QStringList{QString::fromStdString(
                                  "https://web.archive.org/web/20210304050607/" + address)});
}

// After "Chec&k all links" with the top node selected, "Apply &moved addresses" takes every
// link below it: the moved one is written into its shortcut.
TEST_F(MainWindowChecks, ApplyMovedAddressesWithTheRootSelected) {
    Link("Deep/Down/moved.url", Web->Url("/redirect"));
    Link("stays.url", Web->Url("/status/200"));
    Show();
    Click(Root());
    ButtonOf(*Form, "chk all")->click();
    ASSERT_TRUE(RunOver());
    Click(Root());
    Boxes.Seen.clear();
    Boxes.Press = "&Yes";
    EntryOf(*Form, "Apply &moved addresses")->trigger();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Boxes.Seen,
              (std::vector<std::string>{"Confirm|4|Write the new address of 1 moved link into its "
                                        "shortcut?|&Yes,Cancel",
                                        AllChecked}));
    EXPECT_EQ(readBytes(Favorites + "/Deep/Down/moved.url"), Shortcut(Web->Url("/status/200")));
}

// "Stale link age..." refuses an age out of range with a message and keeps the one stored; an
// age within range goes into the settings file, never into the data files.
TEST_F(MainWindowChecks, AStaleAgeOutOfRangeIsRefused) {
    Show();
    const std::string settings = CheckSettingsPath();
    fs::remove(settings);
    QString typed;
    Boxes.OnDialog = [&typed](QWidget* Dialog) {
        auto* input = qobject_cast<QInputDialog*>(Dialog);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->textValue(), "7");
        input->setTextValue(typed);
        input->accept();
    };
    for (const char* refused : {"0", "3651", "-3", "7 days", ""}) {
        SCOPED_TRACE(refused);
        typed = refused;
        Boxes.Seen.clear();
        EntryOf(*Form, "Stale link a&ge...")->trigger();
        EXPECT_EQ(Boxes.Seen,
                  std::vector<std::string>{"Mosswick|0|" + std::string(MsgStaleDaysRange) + "|OK"});
        EXPECT_FALSE(fs::exists(settings));
    }
    typed = "30";
    Boxes.Seen.clear();
    EntryOf(*Form, "Stale link a&ge...")->trigger();
    EXPECT_TRUE(Boxes.Seen.empty());
    EXPECT_EQ(LoadStaleDays(settings).Days, 30);
    fs::remove(settings);
}

// "Check links in folder" checks every link below the selected folder, also in folders never
// opened, and no other; with the progress, the totals and the end of any run. A folder with no
// link says so, and while a run goes on the entry waits as the other re-checks do.
TEST_F(MainWindowChecks, CheckLinksInFolderChecksOnlyWhatLiesBelowIt) {
    Link("Sites/ok.url", Web->Url("/status/200/inside"));
    Link("Sites/Deep/gone.url", Web->Url("/status/404/inside"));
    Link("Sites/Deep/mail.url", "mailto:someone@example.org");
    Link("Other/out.url", Web->Url("/status/200/outside"));
    Link("Slow/held.url", Web->Url("/held/folder"));
    Link("top.url", Web->Url("/status/200/top"));
    fs::create_directories(Favorites + "/Empty/Nothing");
    Show();
    QAction* entry = EntryOf(*Form, "Check links in &folder");

    // Offered when the selection holds a folder.
    Click(Child(Root(), "top"));
    emit ContextMenuOf(*Form)->aboutToShow();
    EXPECT_FALSE(entry->isEnabled());
    TMSTreeNode* sites = Child(Root(), "Sites");
    Click(sites);
    emit ContextMenuOf(*Form)->aboutToShow();
    ASSERT_TRUE(entry->isEnabled());

    entry->trigger();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{AllChecked});
    EXPECT_EQ(Form->statusBar()->currentMessage().toStdString(),
              "1 working \u00B7 1 broken \u00B7 0 blocked \u00B7 1 not checkable");
    EXPECT_EQ(Web->Served("/status/200/inside"), 1);
    EXPECT_EQ(Web->Served("/status/404/inside"), 1);
    EXPECT_EQ(Web->Served("/status/200/outside"), 0);
    EXPECT_EQ(Web->Served("/status/200/top"), 0);
    EXPECT_FALSE(sites->Expanded()); // listed, not opened
    TMSTreeNode* deep = Child(sites, "Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(Child(deep, "gone")->ImageIndex(), imgLinkBroken);
    EXPECT_EQ(Child(deep, "mail")->ImageIndex(), imgLinkUnsupported);
    EXPECT_FALSE(Form->Store().CheckResults().LookUp("\\Other\\out.url"));

    Boxes.Seen.clear();
    Click(Child(Root(), "Empty"));
    entry->trigger();
    EXPECT_EQ(Boxes.Seen,
              std::vector<std::string>{"Mosswick|0|There are no links in this folder.|OK"});

    Boxes.Seen.clear();
    Click(Child(Root(), "Slow"));
    entry->trigger();
    ASSERT_TRUE(PumpUntil([this] { return Dispatcher().ActiveChecks() == 1; }));
    Click(Child(Root(), "Other"));
    entry->trigger();
    EXPECT_EQ(Boxes.Seen, std::vector<std::string>{StillChecking});
    Web->Release();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(Web->Served("/status/200/outside"), 0);
}

} // namespace

#include "test_main_window_checks.moc"
