// The check commands over a Favorites folder with no window: workers started one per address,
// six at most at a time, the rest waiting in the queue, verdicts landing on the tested links,
// the stop command, the busy marks, the signals the window follows, and the closing of the
// window while checks run.

#include "checker/CheckDispatcher.h"
#include "checker/VerdictStep.h"
#include "core/CheckResults.h"
#include "core/LinkImage.h"
#include "core/VerdictWords.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/VerdictTexts.h"
#include "platform/Errors.h"
#include "tests/checker/LoopbackServers.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TreeNodes.h"
#include "tests/support/When.h"
#include "treeview/MSTreeNode.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using mosswick::test::AddFolderNode;
using mosswick::test::TDroppingHost;
using mosswick::test::THostServer;
using mosswick::test::TWebServer;

using mosswick::test::PumpUntil;
using mosswick::test::TWhen;

namespace {

// A Favorites tree in memory: folders carry the folder images; a link's text is its file name
// without ".url", as a listing shows it.
class TTree {
public:
    TMSTreeNodes Items;
    TMSTreeNode* Root;

    TTree() : Root(AddFolderNode(Items, nullptr, "/home/me/Favorites")) {}

    TMSTreeNode* Folder(TMSTreeNode* Parent, const std::string& Name) {
        return AddFolderNode(Items, Parent, Name);
    }
    TMSTreeNode* Link(TMSTreeNode* Parent, const std::string& Name) {
        return Items.AddChild(Parent, Name);
    }
    std::string ItemPath(TMSTreeNode* Node) const { return NodePath(Node, Node->Text(), Root); }
};

TEST(ApplyVerdict, LandsOnlyOnTheLinkWhoseFileWasTested) {
    TTree tree;
    TMSTreeNode* news = tree.Folder(tree.Root, "News");
    TMSTreeNode* daily = tree.Link(news, "Daily");
    TMSTreeNode* weekly = tree.Link(news, "Weekly");
    TCheckResults results;
    const TItemPathFn path = [&](TMSTreeNode* node) { return tree.ItemPath(node); };

    // Still where it was.
    EXPECT_EQ(ApplyVerdict(tree.Items, results, daily->AbsoluteIndex(), "\\News\\Daily.url",
                           imgLinkBroken, path),
              daily);
    EXPECT_EQ(daily->ImageIndex(), imgLinkBroken);
    EXPECT_EQ(daily->SelectedIndex(), imgLinkBroken);

    // The tree moved under the check: the position now holds another link, and the path is
    // written in other letter case.
    EXPECT_EQ(ApplyVerdict(tree.Items, results, weekly->AbsoluteIndex(), "\\news\\DAILY.URL",
                           imgLinkOk, path),
              daily);
    EXPECT_EQ(daily->ImageIndex(), imgLinkOk);
    EXPECT_EQ(weekly->ImageIndex(), imgLinkUnchecked);

    // Not shown any more (or the position is past the end, or names a folder): only recorded.
    EXPECT_EQ(ApplyVerdict(tree.Items, results, 99, "\\Gone.url", imgLinkBroken, path), nullptr);
    EXPECT_EQ(ApplyVerdict(tree.Items, results, news->AbsoluteIndex(), "\\News", imgLinkOk, path),
              nullptr);
    EXPECT_EQ(news->ImageIndex(), imgFolderClosed);

    // One entry per shortcut, holding the last verdict.
    const TCheckResults::TEntries expected{
        {"\\News\\Daily.url", imgLinkOk}, {"\\Gone.url", imgLinkBroken}, {"\\News", imgLinkOk}};
    EXPECT_EQ(results.Entries(), expected);
}

// A Favorites folder on disk, listed in full into the store's tree: folders and shortcut files
// made by the test, each link's text its file name without ".url".
class CheckDispatcherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(InitNetworking());
        server_ = std::make_unique<TWebServer>();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        store_.SetFavoritesPath(disk_.path());
        server_->Hold();
        MakeDispatcher(2s, 5s);
    }
    void TearDown() override {
        server_->Release(); // no held answer keeps a server thread from the next test
        EXPECT_TRUE(PumpUntil([this] { return dispatcher_->RunningWorkers() == 0; }));
        dispatcher_.reset();
    }

    // These tests' links are all on one server: it may hold every check at once, from the first.
    void MakeDispatcher(std::chrono::milliseconds ConnectTimeout,
                        std::chrono::milliseconds TotalTimeout,
                        THostRules Hosts = {.PerHost = TCheckDispatcher::kMaxWorkers,
                                            .OneUntilAnswered = false},
                        std::vector<std::string> Resolve = {}) {
        TProbeParams probe;
        probe.ConnectTimeout = ConnectTimeout;
        probe.TotalTimeout = TotalTimeout;
        probe.Resolve = std::move(Resolve);
        dispatcher_.reset(); // the old one leaves the store before the new one comes
        dispatcher_ = std::make_unique<TCheckDispatcher>(
            store_, [this](const std::string& text) { messages_.push_back(text); }, probe, Hosts);
        QObject::connect(dispatcher_.get(), &TCheckDispatcher::MarksChanged,
                         [this](bool link, bool all) {
                             marks_.push_back({link, all});
                         });
        QObject::connect(dispatcher_.get(), &TCheckDispatcher::HandingOutFailed,
                         [this](const std::string& error) { errors_.push_back(error); });
    }

    // Writes a shortcut (or, with Bytes, any file) under the Favorites folder.
    void Shortcut(const std::string& Relative, const std::string& Url) {
        disk_.createFile(Relative + ".url", "[InternetShortcut]\r\nURL=" + Url + "\r\n");
    }
    // Lists the whole folder, as a check of all links does.
    void List() { store_.RefreshInFull(); }
    TMSTreeNode* Node(const std::string& Path) const {
        TMSTreeNode* node = store_.RootNode();
        std::size_t from = 0;
        while (node && from <= Path.size()) {
            const std::size_t slash = std::min(Path.find('/', from), Path.size());
            const std::string name = Path.substr(from, slash - from);
            TMSTreeNode* child = node->GetFirstChild();
            while (child && child->Text() != name)
                child = child->GetNextSibling();
            node = child;
            from = slash + 1;
        }
        return node;
    }

    // Count links to the server's Route in one folder, listed.
    std::vector<TMSTreeNode*> AddLinks(int Count, const std::string& Route,
                                       const std::string& Folder) {
        for (int i = 0; i < Count; ++i)
            Shortcut(Folder + "/L" + std::to_string(i), server_->Url(Route));
        List();
        std::vector<TMSTreeNode*> links;
        for (int i = 0; i < Count; ++i)
            links.push_back(Node(Folder + "/L" + std::to_string(i)));
        return links;
    }
    // Every check counted out, nothing left to hand out, both marks cleared.
    // Stops the run as soon as six checks are out, then lets the held server answer them.
    TWhen StopOnceSixRun() {
        return TWhen([this] { return dispatcher_->ActiveChecks() == 6; },
                     [this] {
                         dispatcher_->Stop();
                         server_->Release();
                     });
    }
    bool AllEnded() {
        return PumpUntil([this] {
            return dispatcher_->ActiveChecks() == 0 && !dispatcher_->CheckLinkMarked() &&
                   !dispatcher_->CheckAllMarked();
        });
    }
    static std::vector<int> Images(const std::vector<TMSTreeNode*>& Nodes) {
        std::vector<int> images;
        for (auto* node : Nodes)
            images.push_back(node->ImageIndex());
        return images;
    }

    static std::unique_ptr<TWebServer> server_;
    mosswick::test::TempFolder disk_;
    TMSTreeNodes items_;
    TFavoritesStore store_{items_};
    std::unique_ptr<TCheckDispatcher> dispatcher_;
    std::vector<std::string> messages_;
    std::vector<std::string> errors_;
    std::vector<std::pair<bool, bool>> marks_;
};
std::unique_ptr<TWebServer> CheckDispatcherTest::server_;

TEST_F(CheckDispatcherTest, SelectedLinksRunSixAtATime) {
    const auto links = AddLinks(20, "/slow/150", "Slow");
    std::vector<int> atFirstVerdict;
    QObject::connect(dispatcher_.get(), &TCheckDispatcher::VerdictApplied, [&](TMSTreeNode* node) {
        if (!atFirstVerdict.empty())
            return;
        for (TMSTreeNode* link : links)
            atFirstVerdict.push_back(link == node ? imgLinkChecking : link->ImageIndex());
    });
    dispatcher_->CheckSelected(links);
    EXPECT_TRUE(dispatcher_->CheckLinkMarked());
    ASSERT_TRUE(AllEnded());

    // Every selected link showed the checking image until its own verdict came.
    EXPECT_EQ(atFirstVerdict, std::vector<int>(links.size(), imgLinkChecking));
    EXPECT_LE(server_->PeakSlow(), TCheckDispatcher::kMaxWorkers);
    EXPECT_EQ(Images(links), std::vector<int>(links.size(), imgLinkOk));
    EXPECT_EQ(messages_, std::vector<std::string>{"All links checked !!"});
    EXPECT_FALSE(dispatcher_->CheckLinkMarked());
    EXPECT_EQ(marks_, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));
    EXPECT_EQ(store_.CheckResults().Count(), static_cast<int>(links.size()));
    EXPECT_EQ(store_.CheckResults().LookUp("\\slow\\l7.URL"), imgLinkOk);
}

// A file with no address sends no request and keeps no verdict. It keeps the "checking" mark the
// run gave it when it was selected: the dispatcher gives no end state to what it does not check,
// and the next expansion of its folder takes the mark back to "not tested" (see
// PutBackAfterExpanding), as it does for any link a run left behind.
TEST_F(CheckDispatcherTest, OnlyItemsWithAnAddressAreChecked) {
    Shortcut("Folder/A", server_->Url("/status/404"));
    disk_.createFile("Folder/notes.txt", "no address");
    List();
    TMSTreeNode* folder = Node("Folder");
    TMSTreeNode* link = Node("Folder/A");
    TMSTreeNode* bare = Node("Folder/notes");
    QSignalSpy ended(dispatcher_.get(), &TCheckDispatcher::RunEnded);
    dispatcher_->CheckSelected({folder, link, bare});
    EXPECT_EQ(folder->ImageIndex(), imgFolderClosed);
    EXPECT_EQ(bare->ImageIndex(), imgLinkChecking);
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(link->ImageIndex(), imgLinkBroken);
    EXPECT_EQ(store_.CheckResults().Count(), 1);
    EXPECT_EQ(ended.count(), 1);
}

// A scheme's letter case means nothing: links written "HTTP://" and "Http://" are checked as
// "http://", without taking the lower case for a redirection, and their shortcuts keep their
// letters.
TEST_F(CheckDispatcherTest, ASchemeInCapitalsIsChecked) {
    const std::string rest = server_->Url("/status/200").substr(4); // after "http"
    Shortcut("Upper", "HTTP" + rest);
    Shortcut("Mixed", "Http" + rest);
    List();
    const std::vector<TMSTreeNode*> links = {Node("Upper"), Node("Mixed")};
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(Images(links), (std::vector<int>{imgLinkOk, imgLinkOk}));
    for (const char* key : {"\\Upper.url", "\\Mixed.url"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store_.CheckResults().LookUp(key), imgLinkOk);
        const TCheckReason* reason = store_.CheckReasons().LookUp(key);
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->Kind, TReasonKind::rkWebStatus);
        EXPECT_EQ(reason->FinalUrl, "");
    }
    EXPECT_EQ(disk_.readFile("Upper.url"), "[InternetShortcut]\r\nURL=HTTP" + rest + "\r\n");
}

// A link whose name holds a backslash (a snapshot brings one in) has no item path of its own:
// "\\back\\slash.url" is also the path of "slash" in the folder "back". It ends as not
// checkable with its reason, reads no other file's address, and its verdict goes to no key, so
// the link that does own that path keeps its own.
TEST_F(CheckDispatcherTest, ALinkWithABackslashInItsNameEndsNotCheckable) {
    Shortcut("back/slash", server_->Url("/status/404"));
    disk_.createFile("back\\slash.url", "[InternetShortcut]\r\nURL=" + server_->Url("/") + "\r\n");
    List();
    TMSTreeNode* owner = Node("back/slash");
    store_.CheckResults().Record("\\back\\slash.url", imgLinkBroken);
    TMSTreeNode* odd = items_.AddChild(store_.RootNode(), "back\\slash");
    TMSTreeNode* oddFolder = items_.AddChild(store_.RootNode(), "odd\\folder");
    oddFolder->SetImageIndex(imgFolderClosed);
    oddFolder->SetSelectedIndex(imgFolderOpen);
    TMSTreeNode* inOddFolder = items_.AddChild(oddFolder, "x");

    dispatcher_->CheckSelected({odd, inOddFolder});
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(dispatcher_->RunningWorkers(), 0);
    EXPECT_EQ(odd->ImageIndex(), imgLinkUnsupported);
    EXPECT_EQ(odd->SelectedIndex(), imgLinkUnsupported);
    EXPECT_EQ(inOddFolder->ImageIndex(), imgLinkUnsupported);
    EXPECT_EQ(LinkReasonLine(store_, odd), "not checkable: a backslash in the name");
    EXPECT_EQ(LinkReasonLine(store_, inOddFolder), "not checkable: a backslash in the name");
    EXPECT_NE(RowToolTip(store_, odd)
                  .find("Not checkable (plus)\nnot checkable: a backslash in "
                        "the name"),
              std::string::npos);
    EXPECT_EQ(owner->ImageIndex(), imgLinkUnchecked);
    const TCheckResults::TEntries remembered{{"\\back\\slash.url", imgLinkBroken}};
    EXPECT_EQ(store_.CheckResults().Entries(), remembered);
    EXPECT_EQ(store_.CheckReasons().Count(), 0);
    EXPECT_EQ(dispatcher_->Progress().Done, 2);
    EXPECT_EQ(dispatcher_->Progress().Unsupported, 2);
}

// A shortcut gives back 2,047 characters of its address. One of exactly that length whose file
// holds no more is checked; one whose file holds more gave back a cut address, another page
// than the bookmark: it is not asked for, and ends not checkable with its reason.
TEST_F(CheckDispatcherTest, AnAddressCutOnReadingIsNotCheckedAsIfWhole) {
    Shortcut("Whole", server_->LongAddress(kMaxShortcutAddress));
    Shortcut("Cut", server_->LongAddress(kMaxShortcutAddress + 1));
    List();
    TMSTreeNode* whole = Node("Whole");
    TMSTreeNode* cut = Node("Cut");
    const int servedBefore = server_->Served("/status/200");
    dispatcher_->CheckSelected({whole, cut});
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(whole->ImageIndex(), imgLinkOk);
    EXPECT_EQ(cut->ImageIndex(), imgLinkUnsupported);
    EXPECT_EQ(server_->Served("/status/200") - servedBefore, 1); // the whole one only
    EXPECT_EQ(LinkReasonLine(store_, cut), "the address is longer than a shortcut gives back");
    EXPECT_EQ(store_.CheckResults().LookUp("\\Cut.url"), imgLinkUnsupported);
    EXPECT_EQ(dispatcher_->Progress().Unsupported, 1);
}

// A run that starts no worker, or ends through an error, does not leave the command refused.
// The error here is a real one: the tree loses items while the run waits for a free worker,
// so the positions it has not read yet (it reads one ahead here) name no item any more. The
// error is told once, and the run hands out no more.
TEST_F(CheckDispatcherTest, BusyMarksNeverStick) {
    MakeDispatcher(
        2s, 5s,
        {.PerHost = TCheckDispatcher::kMaxWorkers, .ReadAhead = 1, .OneUntilAnswered = false});
    disk_.createFile("notes.txt", "no address");
    List();
    TMSTreeNode* bare = Node("notes");
    dispatcher_->CheckSelected({bare});
    EXPECT_FALSE(dispatcher_->CheckLinkMarked());
    dispatcher_->CheckSelected({});
    EXPECT_FALSE(dispatcher_->CheckLinkMarked());
    EXPECT_TRUE(messages_.empty());

    const auto links = AddLinks(8, "/held/busy", "Slow");
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "check all" : "check selected");
        server_->Hold();
        TWhen shrink([this] { return dispatcher_->ActiveChecks() == 6; },
                     [this] {
                         items_.Delete(Node("Slow"));
                         server_->Release();
                     });
        errors_.clear();
        if (all)
            dispatcher_->CheckAll();
        else
            dispatcher_->CheckSelected(links);
        ASSERT_TRUE(AllEnded());
        EXPECT_FALSE(dispatcher_->CheckAllMarked());
        EXPECT_FALSE(dispatcher_->CheckLinkMarked());
        EXPECT_TRUE(PumpUntil([this] { return !errors_.empty(); }));
        EXPECT_EQ(errors_, std::vector<std::string>{"Invalid index"});
        List();
    }
}

TEST_F(CheckDispatcherTest, SecondSelectedRunIsRefusedWhileChecksRun) {
    const auto links = AddLinks(2, "/held/second", "Slow");
    dispatcher_->CheckSelected({links[0]});
    dispatcher_->CheckSelected({links[1]});
    EXPECT_EQ(messages_, std::vector<std::string>{"Still checking links... Please wait."});
    EXPECT_EQ(links[1]->ImageIndex(), imgLinkUnchecked);
    server_->Release();
    ASSERT_TRUE(AllEnded());
}

// Stop while the seventh item waits for a free worker: it still starts, the rest do not and
// keep showing the checking image; a new run afterwards works normally.
TEST_F(CheckDispatcherTest, StopLetsTheWaitingItemStartAndNoMore) {
    const auto links = AddLinks(16, "/held/stop", "Slow");
    TWhen stop = StopOnceSixRun();
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(AllEnded());

    std::vector<int> expected(16, imgLinkChecking);
    std::fill(expected.begin(), expected.begin() + 7, imgLinkOk);
    EXPECT_EQ(Images(links), expected);
    EXPECT_EQ(messages_, std::vector<std::string>{"All links checked !!"});

    dispatcher_->CheckSelected({links[10]});
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(links[10]->ImageIndex(), imgLinkOk);
}

// Every link, in document order: stopped while the seventh waits, exactly the first seven links
// of the document have verdicts, folders and files without an address skipped on the way.
TEST_F(CheckDispatcherTest, CheckAllTakesEveryLinkInDocumentOrder) {
    Shortcut("A/1", server_->Url("/held/all"));
    Shortcut("A/2", server_->Url("/held/all"));
    disk_.createFile("A/readme.txt", "no address");
    for (int i = 3; i <= 9; ++i)
        Shortcut("B/" + std::to_string(i), server_->Url("/held/all"));
    std::vector<bool> markedWhileListing;
    QObject::connect(&store_, &TFavoritesStore::ListedAnew,
                     [&] { markedWhileListing.push_back(dispatcher_->CheckAllMarked()); });
    TWhen stop = StopOnceSixRun();
    dispatcher_->CheckAll(); // the tree is not listed yet: it is, in full
    ASSERT_TRUE(AllEnded()); // the mark is cleared once the run hands out no more
    EXPECT_EQ(markedWhileListing, std::vector<bool>{true});

    std::vector<int> images;
    for (TMSTreeNode* node = store_.RootNode(); node; node = node->GetNext())
        if (!IsFolderNode(node) && node->Text() != "readme")
            images.push_back(node->ImageIndex());
    std::vector<int> expected(9, imgLinkUnchecked);
    std::fill_n(expected.begin(), 7, imgLinkOk);
    EXPECT_EQ(images, expected);
    EXPECT_EQ(server_->Seen("User-Agent"),
              "Mozilla/5.0 (compatible; test_check_dispatcher/" MOSSWICK_VERSION
              "; +https://www.example.org/software/freeware.shtml)");
}

// The run is counted as it goes; when the last check ends its totals are out before the box
// "All links checked !!" shows, and each verdict's reason is kept beside it.
TEST_F(CheckDispatcherTest, ProgressAndTotalsOfARun) {
    Shortcut("F/ok1", server_->Url("/status/200"));
    Shortcut("F/ok2", server_->Url("/redirect"));
    Shortcut("F/gone", server_->Url("/status/404"));
    Shortcut("F/mail", "mailto:someone@example.org");
    disk_.createFile("F/notes.txt", "no address");
    List();
    std::vector<std::string> lines;
    std::size_t messagesAtTotals = 99;
    QObject::connect(dispatcher_.get(), &TCheckDispatcher::ProgressChanged,
                     [&](const TCheckProgress& progress) {
                         lines.push_back(ProgressText(progress));
                         if (progress.Finished)
                             messagesAtTotals = messages_.size();
                     });
    dispatcher_->CheckSelected(
        {Node("F/ok1"), Node("F/ok2"), Node("F/gone"), Node("F/mail"), Node("F/notes")});
    ASSERT_TRUE(AllEnded());

    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Checked 0 of 5 \u00B7 0 broken");
    EXPECT_EQ(lines.back(), "2 working \u00B7 1 broken \u00B7 0 blocked \u00B7 1 not checkable");
    EXPECT_EQ(messagesAtTotals, 0u); // out before the box
    EXPECT_EQ(messages_, std::vector<std::string>{"All links checked !!"});
    const TCheckReason* gone = store_.CheckReasons().LookUp("\\F\\gone.url");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(ReasonText(*gone), "404 Not Found");
    EXPECT_EQ(store_.CheckReasons().LookUp("\\F\\ok2.url")->Redirects(), 1);
}

// A run that starts no check ends as every run does: its totals, then the box.
TEST_F(CheckDispatcherTest, ARunThatStartsNoCheckStillEnds) {
    Shortcut("Intranet/a", server_->Url("/status/200/excluded"));
    Shortcut("Intranet/Deep/b", server_->Url("/status/200/excluded"));
    disk_.createFile("Empty/notes.txt", "no address");
    List();
    store_.Exclusions().Add("\\Intranet");
    std::vector<std::string> lines;
    QObject::connect(
        dispatcher_.get(), &TCheckDispatcher::ProgressChanged,
        [&](const TCheckProgress& progress) { lines.push_back(ProgressText(progress)); });
    const struct {
        const char* what;
        std::function<void()> start;
    } runs[] = {
        {"a folder without links", [&] { dispatcher_->CheckSelected({Node("Empty")}); }},
        {"a selection all excluded",
         [&] {
             dispatcher_->CheckSelected({Node("Intranet/a"), Node("Intranet/Deep/b")});
         }},
        {"check all, every link excluded", [&] { dispatcher_->CheckAll(); }},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        lines.clear();
        messages_.clear();
        run.start();
        ASSERT_TRUE(PumpUntil([this] { return !messages_.empty(); }));
        EXPECT_TRUE(AllEnded());
        EXPECT_EQ(messages_, std::vector<std::string>{"All links checked !!"});
        EXPECT_TRUE(dispatcher_->Progress().Finished);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(),
                  "0 working \u00B7 0 broken \u00B7 0 blocked \u00B7 0 not checkable");
    }
    EXPECT_EQ(server_->Served("/status/200/excluded"), 0);
}

// After a stop the status says so, counting down the checks still running, and then the totals
// say so, with the links that got no verdict.
TEST_F(CheckDispatcherTest, TotalsAfterAStop) {
    const auto links = AddLinks(16, "/held/totals", "Slow");
    std::vector<std::string> lines;
    QObject::connect(
        dispatcher_.get(), &TCheckDispatcher::ProgressChanged,
        [&](const TCheckProgress& progress) { lines.push_back(ProgressText(progress)); });
    TWhen stop = StopOnceSixRun();
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(AllEnded());
    EXPECT_TRUE(dispatcher_->Progress().Finished);
    EXPECT_EQ(ProgressText(dispatcher_->Progress()),
              "Stopped: 9 left unchecked \u00B7 7 working \u00B7 0 broken \u00B7 0 blocked \u00B7 "
              "0 not checkable");
    const std::string stopping = "Stopping: waiting for ";
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(stopping, 0) == 0;
    });
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(*first, stopping + "6 running checks");
    EXPECT_EQ(lines.back(), ProgressText(dispatcher_->Progress()));
    int running = 6;
    for (auto line = first; line + 1 != lines.end(); ++line) {
        ASSERT_EQ(line->rfind(stopping, 0), 0u) << *line;
        const int now = std::stoi(line->substr(stopping.size()));
        EXPECT_LE(now, running) << *line; // counts down, never up
        EXPECT_GE(now, 1);
        running = now;
    }

    // The next run counts afresh.
    dispatcher_->CheckSelected({links[10]});
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(ProgressText(dispatcher_->Progress()),
              "1 working \u00B7 0 broken \u00B7 0 blocked \u00B7 0 not checkable");
}

// The window closes while a run waits for a free worker: the run ends, the six workers are told
// to give up and end long before their own time-outs, nothing reaches the tree or the results
// afterwards, no message is shown, and no link is left looking checked.
TEST_F(CheckDispatcherTest, CloseEndsTheRunAndStopsTheWorkers) {
    MakeDispatcher(30s, 60s); // only the close may end these checks
    const auto links = AddLinks(8, "/held/close", "Slow");
    TWhen close([this] { return dispatcher_->ActiveChecks() == 6; },
                [this] { dispatcher_->Close(); });
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(PumpUntil([&] { return close.Done(); }));
    EXPECT_TRUE(PumpUntil([this] { return dispatcher_->RunningWorkers() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Images(links), std::vector<int>(links.size(), imgLinkChecking));
    EXPECT_EQ(store_.CheckResults().Count(), 0);
    EXPECT_TRUE(messages_.empty());
}

// Links on many hosts, served by one loopback server that tells them apart by name and counts
// what each host got; the host rules as the program has them, but for shorter time-outs.
class CheckDispatcherHostsTest : public CheckDispatcherTest {
protected:
    static void SetUpTestSuite() {
        CheckDispatcherTest::SetUpTestSuite();
        hosts_ = std::make_unique<THostServer>();
    }
    static void TearDownTestSuite() {
        hosts_.reset();
        CheckDispatcherTest::TearDownTestSuite();
    }
    void SetUp() override {
        CheckDispatcherTest::SetUp();
        hosts_->Release();
    }
    void TearDown() override {
        hosts_->Release();
        CheckDispatcherTest::TearDown();
    }

    void UseHosts(const std::vector<std::string>& Names, const TDroppingHost* Dropping = nullptr,
                  THostRules Rules = {}) {
        std::vector<std::string> resolve;
        for (const std::string& name : Names)
            resolve.push_back(hosts_->Resolve(name));
        if (Dropping)
            resolve.push_back(Dropping->Resolve("dropped.test"));
        Rules.SecondTryConnect = 300ms;
        MakeDispatcher(1s, 10s, Rules, resolve);
    }
    // Count links to Path on each of Hosts, taken in turns, in one folder, listed.
    std::vector<TMSTreeNode*> LinksOn(const std::vector<std::string>& Hosts, int Count,
                                      const std::string& Path) {
        for (int i = 0; i < Count; ++i) {
            const std::string& host = Hosts[static_cast<std::size_t>(i) % Hosts.size()];
            Shortcut("H/L" + std::to_string(i), hosts_->Url(host, Path + "/" + std::to_string(i)));
        }
        List();
        std::vector<TMSTreeNode*> links;
        for (int i = 0; i < Count; ++i)
            links.push_back(Node("H/L" + std::to_string(i)));
        return links;
    }

    static std::unique_ptr<THostServer> hosts_;
};
std::unique_ptr<THostServer> CheckDispatcherHostsTest::hosts_;

// One host never holds more than two checks, while the others' links go ahead: six at once
// over three hosts, every link working in the end. Each host first answers one link (404, at
// once) before it gets a second check.
TEST_F(CheckDispatcherHostsTest, NoHostHoldsMoreThanTwoChecks) {
    const std::vector<std::string> names{"a.test", "b.test", "c.test", "d.test"};
    UseHosts(names);
    for (const std::string& name : names)
        Shortcut("H/First " + name, hosts_->Url(name, "/gone"));
    // Most links on one host, as in a real folder: its links must not take every worker.
    std::vector<std::string> spread(9, "a.test");
    spread.insert(spread.end(), {"b.test", "c.test", "d.test"});
    hosts_->Hold();
    auto links = LinksOn(spread, 24, "/page/0");
    for (const std::string& name : names)
        links.insert(links.begin(), Node("H/First " + name));
    TWhen release([] { return hosts_->InFlight() == 6; }, [] { hosts_->Release(); });
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(AllEnded());
    EXPECT_TRUE(release.Done()) << "six checks ran at once over the other hosts";
    std::vector<int> expected(links.size(), imgLinkOk);
    std::fill(expected.begin(), expected.begin() + 4, imgLinkBroken);
    EXPECT_EQ(Images(links), expected);
    for (const std::string& name : names) {
        EXPECT_LE(hosts_->Counts(name).Peak, 2) << name;
        EXPECT_GT(hosts_->Counts(name).Requests, 0) << name;
    }
    EXPECT_EQ(hosts_->Counts("a.test").Requests, 19);
}

// A host that drops every connection: its first two links wait out the connect time-out (the
// second with the short limit), the rest are settled without a request, each naming the first;
// the live host's links beside them are checked as usual.
TEST_F(CheckDispatcherHostsTest, ADroppedHostsLinksAreSettledAfterTwoTries) {
    TDroppingHost dropped;
    UseHosts({"live.test"}, &dropped);
    for (int i = 0; i < 6; ++i)
        Shortcut("H/D" + std::to_string(i), dropped.Url("dropped.test", "/" + std::to_string(i)));
    for (int i = 0; i < 3; ++i)
        Shortcut("H/L" + std::to_string(i),
                 hosts_->Url("live.test", "/page/0/" + std::to_string(i)));
    List();
    std::vector<TMSTreeNode*> links;
    for (const char* name : {"D0", "L0", "D1", "D2", "L1", "D3", "D4", "L2", "D5"})
        links.push_back(Node(std::string("H/") + name));
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(AllEnded());

    // The two tried ran at once; the settled ones name the one whose failure came first.
    std::vector<std::string> tried;
    std::vector<std::string> settled;
    for (int i = 0; i < 6; ++i) {
        const std::string key = "\\H\\D" + std::to_string(i) + ".url";
        EXPECT_EQ(Node("H/D" + std::to_string(i))->ImageIndex(), imgLinkBroken) << key;
        const TCheckReason* reason = store_.CheckReasons().LookUp(key);
        ASSERT_NE(reason, nullptr) << key;
        if (reason->Kind == TReasonKind::rkConnectTimeout)
            tried.push_back(dropped.Url("dropped.test", "/" + std::to_string(i)));
        else
            settled.push_back(ReasonText(*reason));
    }
    ASSERT_EQ(tried.size(), 2u);
    ASSERT_EQ(settled.size(), 4u);
    const auto said = [](const std::string& First) {
        return "no answer from the host, as for " + First + " (connect time-out)";
    };
    EXPECT_TRUE(settled[0] == said(tried[0]) || settled[0] == said(tried[1])) << settled[0];
    EXPECT_EQ(std::count(settled.begin(), settled.end(), settled[0]), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Node("H/L" + std::to_string(i))->ImageIndex(), imgLinkOk);
    EXPECT_EQ(ProgressText(dispatcher_->Progress()),
              "3 working \u00B7 6 broken \u00B7 0 blocked \u00B7 0 not checkable");
}

// A live host sends some links on to a host that drops every connection: each of those waits
// out its own connect time-out there, and the live host, which answered, is never taken for dead.
// A name with a dropped address before a live one is checked on the live one.
TEST_F(CheckDispatcherHostsTest, OnlyTheHostThatFailedIsBlamed) {
    TDroppingHost dropped;
    // At the live server's port on another loopback address: the name's first address.
    TDroppingHost droppedTwin(INADDR_LOOPBACK + 1, hosts_->Port());
    const std::string port = std::to_string(hosts_->Port());
    MakeDispatcher(1s, 10s, {},
                   {hosts_->Resolve("sender.test"), dropped.Resolve("dropped.test"),
                    "both.test:" + port + ":127.0.0.2,127.0.0.1"});
    for (int i = 0; i < 3; ++i)
        Shortcut("H/R" + std::to_string(i),
                 hosts_->Url("sender.test",
                             "/away?to=" + dropped.Url("dropped.test", "/" + std::to_string(i))));
    for (int i = 0; i < 2; ++i)
        Shortcut("H/L" + std::to_string(i),
                 hosts_->Url("sender.test", "/page/0/" + std::to_string(i)));
    Shortcut("H/Both", hosts_->Url("both.test", "/page/0/both"));
    List();
    std::vector<TMSTreeNode*> links;
    for (const char* name : {"R0", "L0", "R1", "R2", "L1", "Both"})
        links.push_back(Node(std::string("H/") + name));
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(AllEnded());

    EXPECT_EQ(Images(links), (std::vector<int>{imgLinkBroken, imgLinkOk, imgLinkBroken,
                                               imgLinkBroken, imgLinkOk, imgLinkOk}));
    for (int i = 0; i < 3; ++i) {
        const TCheckReason* reason =
            store_.CheckReasons().LookUp("\\H\\R" + std::to_string(i) + ".url");
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->Kind, TReasonKind::rkConnectTimeout) << "asked, not settled";
    }
    EXPECT_EQ(hosts_->Counts("sender.test").Requests, 5);
    EXPECT_EQ(hosts_->Counts("both.test").Requests, 1);
}

// A long stretch settled as it is read (the links of a host found dead) is read a step at a
// time from the event loop, with no check running and none waiting meanwhile: the run is not over
// until the last of them is read, and it ends once.
TEST_F(CheckDispatcherHostsTest, ARunEndsOnceItsLastLinkIsRead) {
    TDroppingHost dropped;
    UseHosts({}, &dropped, {.ReadAhead = 1});
    int ended = 0;
    QObject::connect(dispatcher_.get(), &TCheckDispatcher::RunEnded, [&] { ++ended; });
    const int links = static_cast<int>(TCheckDispatcher::kReadStep) + 10;
    for (int i = 0; i < links; ++i)
        Shortcut("H/D" + std::to_string(i), dropped.Url("dropped.test", "/" + std::to_string(i)));
    List();
    dispatcher_->CheckAll();
    ASSERT_TRUE(PumpUntil([&] { return ended > 0; }));
    EXPECT_EQ(dispatcher_->Progress().Done, links);
    EXPECT_EQ(dispatcher_->Progress().Broken, links);
    EXPECT_FALSE(PumpUntil([&] { return ended > 1; }, 300ms)) << "the run ended twice";
}

// A host that takes two requests at once and three a second, and answers 429 beyond: it is
// paused for its Retry-After and then taken at its pace; none of its live links ends blocked.
TEST_F(CheckDispatcherHostsTest, ABusyHostIsPausedAndItsLinksWork) {
    UseHosts({"busy.test", "calm.test"});
    hosts_->Busy("busy.test", 2, 3, "1");
    const auto links = LinksOn({"busy.test", "busy.test", "calm.test"}, 15, "/page/20");
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(Images(links), std::vector<int>(links.size(), imgLinkOk));
    const THostServer::TCounts busy = hosts_->Counts("busy.test");
    EXPECT_EQ(busy.Requests - busy.TooMany, 10);
    EXPECT_GE(busy.TooMany, 1);
    EXPECT_LE(busy.TooMany, 4) << "one burst, not a 429 for every link";
}

// A host that answers 429 to everything, asking for a wait far too long, one long past, or one
// that cannot be read: one link is asked again through every pause, then the host is taken as
// refusing and each further link asked once. The run ends, every link blocked.
TEST_F(CheckDispatcherHostsTest, AHostThatIsBusyForeverEndsTheRun) {
    const char* waits[] = {"999999", "Wed, 21 Oct 2015 07:28:00 GMT", "soon"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(waits[i]);
        const std::string host = "forever" + std::to_string(i) + ".test";
        THostRules rules;
        rules.MaxBusyWait = 200ms; // the test's stand-in for the longest wait
        UseHosts({host}, nullptr, rules);
        hosts_->Busy(host, 0, 0, waits[i]);
        const auto links = LinksOn({host}, 4, "/page/0");
        dispatcher_->CheckSelected(links);
        ASSERT_TRUE(AllEnded());
        EXPECT_EQ(Images(links), std::vector<int>(links.size(), imgLinkBlocked));
        EXPECT_EQ(hosts_->Counts(host).TooMany, rules.BusyRechecks + 1 + 3);
    }
}

// Stop while the run's only links wait for a paused host: the run ends at once, nothing more is
// asked, and the links that waited are put back or left as they were, none given a verdict.
TEST_F(CheckDispatcherHostsTest, StopWhileAHostIsPausedEndsTheRun) {
    UseHosts({"paused.test"});
    hosts_->Busy("paused.test", 0, 0, "8");
    const auto links = LinksOn({"paused.test"}, 3, "/page/0");
    TWhen stop(
        [this] {
            return hosts_->Counts("paused.test").TooMany == 1 && dispatcher_->ActiveChecks() == 0;
        },
        [this] { dispatcher_->Stop(); });
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(AllEnded());
    EXPECT_TRUE(stop.Done());
    EXPECT_EQ(hosts_->Counts("paused.test").Requests, 1);
    EXPECT_EQ(messages_, std::vector<std::string>{"All links checked !!"});
    EXPECT_EQ(store_.CheckResults().Count(), 0);
}

// A worker that ends without a verdict (its report could not be applied) puts its link back
// from "checking" to "not tested".
TEST(ClearCheckingMark, PutsTheTestedLinkBack) {
    TTree tree;
    TMSTreeNode* news = tree.Folder(tree.Root, "News");
    TMSTreeNode* daily = tree.Link(news, "Daily");
    TMSTreeNode* done = tree.Link(news, "Done");
    for (TMSTreeNode* link : {daily, done})
        link->SetImageIndex(imgLinkChecking);
    done->SetImageIndex(imgLinkOk);
    const TItemPathFn path = [&](TMSTreeNode* node) { return tree.ItemPath(node); };
    ClearCheckingMark(tree.Items, 99, "\\News\\Daily.url", path);
    ClearCheckingMark(tree.Items, done->AbsoluteIndex(), "\\News\\Done.url", path);
    EXPECT_EQ(daily->ImageIndex(), imgLinkUnchecked);
    EXPECT_EQ(daily->SelectedIndex(), imgLinkUnchecked);
    EXPECT_EQ(done->ImageIndex(), imgLinkOk);
}

} // namespace
