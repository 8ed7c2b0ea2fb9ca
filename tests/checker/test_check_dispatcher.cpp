// The check commands over a tree with no window: workers started one per address, six at most
// at a time, verdicts landing on the tested links, the stop command, the busy marks and the
// closing of the window while checks run.

#include "checker/CheckDispatcher.h"
#include "checker/DownThread.h"
#include "datafiles/CheckResults.h"
#include "favorites/NodePaths.h"
#include "platform/Errors.h"
#include "tests/checker/LoopbackServers.h"
#include "tests/support/PumpUntil.h"
#include "treeview/LinkImage.h"
#include "treeview/MSTreeNode.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using mosswick::test::TWebServer;

using mosswick::test::PumpUntil;

namespace {

// A Favorites tree in memory: folders carry the folder images, links an address each; a
// link's text is its file name without ".url", as a listing shows it.
class TTree {
public:
    TMSTreeNodes Items;
    TMSTreeNode* Root;
    std::map<const TMSTreeNode*, std::string> Urls;

    TTree() : Root(Items.Add(nullptr, "/home/me/Favorites")) { MakeFolder(Root); }

    TMSTreeNode* Folder(TMSTreeNode* Parent, const std::string& Name) {
        return MakeFolder(Items.AddChild(Parent, Name));
    }
    TMSTreeNode* Link(TMSTreeNode* Parent, const std::string& Name, const std::string& Url) {
        TMSTreeNode* node = Items.AddChild(Parent, Name);
        Urls[node] = Url;
        return node;
    }
    std::string ItemPath(TMSTreeNode* Node) const { return NodePath(Node, Node->Text(), Root); }
    std::string ReadUrl(TMSTreeNode* Node) const {
        const auto found = Urls.find(Node);
        return found == Urls.end() ? std::string() : found->second;
    }

private:
    static TMSTreeNode* MakeFolder(TMSTreeNode* Node) {
        Node->SetImageIndex(imgFolderClosed);
        Node->SetSelectedIndex(imgFolderOpen);
        return Node;
    }
};

TEST(ApplyVerdict, LandsOnlyOnTheLinkWhoseFileWasTested) {
    TTree tree;
    TMSTreeNode* news = tree.Folder(tree.Root, "News");
    TMSTreeNode* daily = tree.Link(news, "Daily", "");
    TMSTreeNode* weekly = tree.Link(news, "Weekly", "");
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

class CheckDispatcherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(InitNetworking());
        server_ = std::make_unique<TWebServer>();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        TCheckHooks hooks;
        hooks.ReadUrl = [this](TMSTreeNode* node) {
            if (onReadUrl_)
                onReadUrl_(node);
            return tree_.ReadUrl(node);
        };
        hooks.ItemPath = [this](TMSTreeNode* node) { return tree_.ItemPath(node); };
        hooks.ShowMessage = [this](const std::string& text) { messages_.push_back(text); };
        hooks.MarksChanged = [this] {
            marks_.push_back({dispatcher_->CheckLinkMarked(), dispatcher_->CheckAllMarked()});
        };
        dispatcher_ = std::make_unique<TCheckDispatcher>(tree_.Items, results_, hooks);
        dispatcher_->SetWorkerTimeouts(2s, 5s);
    }
    void TearDown() override {
        dispatcher_.reset();
        EXPECT_TRUE(PumpUntil([] { return TDownThread::Alive() == 0; }));
    }

    // Count links under one folder, each answering after Delay milliseconds.
    std::vector<TMSTreeNode*> AddSlowLinks(int Count, int Delay, const std::string& Folder) {
        TMSTreeNode* folder = tree_.Folder(tree_.Root, Folder);
        std::vector<TMSTreeNode*> links;
        for (int i = 0; i < Count; ++i)
            links.push_back(tree_.Link(folder, "L" + std::to_string(i),
                                       server_->Url("/slow/" + std::to_string(Delay))));
        return links;
    }
    bool AllEnded() {
        return PumpUntil([this] { return dispatcher_->ActiveChecks() == 0; });
    }
    static std::vector<int> Images(const std::vector<TMSTreeNode*>& Nodes) {
        std::vector<int> images;
        for (auto* node : Nodes)
            images.push_back(node->ImageIndex());
        return images;
    }

    static std::unique_ptr<TWebServer> server_;
    TTree tree_;
    TCheckResults results_;
    std::unique_ptr<TCheckDispatcher> dispatcher_;
    std::vector<std::string> messages_;
    std::vector<std::pair<bool, bool>> marks_;
    std::function<void(TMSTreeNode*)> onReadUrl_;
};
std::unique_ptr<TWebServer> CheckDispatcherTest::server_;

TEST_F(CheckDispatcherTest, SelectedLinksRunSixAtATime) {
    const auto links = AddSlowLinks(20, 150, "Slow");
    std::vector<int> firstSeen;
    onReadUrl_ = [&](TMSTreeNode*) {
        if (firstSeen.empty())
            firstSeen = Images(links);
    };
    dispatcher_->CheckSelected(links);
    // Every selected link showed the checking image before the first one was handed out.
    EXPECT_EQ(firstSeen, std::vector<int>(links.size(), imgLinkChecking));
    EXPECT_TRUE(dispatcher_->CheckLinkMarked());
    ASSERT_TRUE(AllEnded());

    EXPECT_LE(server_->PeakSlow(), TCheckDispatcher::kMaxWorkers);
    EXPECT_EQ(Images(links), std::vector<int>(links.size(), imgLinkOk));
    EXPECT_EQ(messages_, std::vector<std::string>{"All links checked !!"});
    EXPECT_FALSE(dispatcher_->CheckLinkMarked());
    EXPECT_EQ(results_.Count(), static_cast<int>(links.size()));
    EXPECT_EQ(results_.LookUp("\\slow\\l7.URL"), imgLinkOk);
}

TEST_F(CheckDispatcherTest, OnlyItemsWithAnAddressAreChecked) {
    TMSTreeNode* folder = tree_.Folder(tree_.Root, "Folder");
    TMSTreeNode* link = tree_.Link(folder, "A", server_->Url("/status/404"));
    TMSTreeNode* bare = tree_.Link(folder, "notes.txt", "");
    dispatcher_->CheckSelected({folder, link, bare});
    EXPECT_EQ(folder->ImageIndex(), imgFolderClosed);
    EXPECT_EQ(bare->ImageIndex(), imgLinkChecking); // until a later folder expansion
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(link->ImageIndex(), imgLinkBroken);
    EXPECT_EQ(results_.Count(), 1);
}

// A run that starts no worker, or ends through an error, does not leave the command refused.
TEST_F(CheckDispatcherTest, BusyMarksNeverStick) {
    TMSTreeNode* bare = tree_.Link(tree_.Root, "notes.txt", "");
    dispatcher_->CheckSelected({bare});
    EXPECT_FALSE(dispatcher_->CheckLinkMarked());
    dispatcher_->CheckSelected({});
    EXPECT_FALSE(dispatcher_->CheckLinkMarked());
    EXPECT_TRUE(messages_.empty());

    onReadUrl_ = [](TMSTreeNode*) { throw ETreeViewError("Invalid index"); };
    EXPECT_THROW(dispatcher_->CheckAll({}), ETreeViewError);
    EXPECT_FALSE(dispatcher_->CheckAllMarked());
    EXPECT_THROW(dispatcher_->CheckSelected({bare}), ETreeViewError);
    EXPECT_FALSE(dispatcher_->CheckLinkMarked());
}

TEST_F(CheckDispatcherTest, SecondSelectedRunIsRefusedWhileChecksRun) {
    const auto links = AddSlowLinks(2, 300, "Slow");
    dispatcher_->CheckSelected({links[0]});
    dispatcher_->CheckSelected({links[1]});
    EXPECT_EQ(messages_, std::vector<std::string>{"Still checking links... Please wait."});
    EXPECT_EQ(links[1]->ImageIndex(), imgLinkUnchecked);
    ASSERT_TRUE(AllEnded());
}

// Stop while the seventh item waits for a free worker: it still starts, the rest do not and
// keep showing the checking image; a new run afterwards works normally.
TEST_F(CheckDispatcherTest, StopLetsTheWaitingItemStartAndNoMore) {
    const auto links = AddSlowLinks(16, 200, "Slow");
    onReadUrl_ = [&](TMSTreeNode* node) {
        if (node == links[6]) // the stop arrives while this one waits
            QMetaObject::invokeMethod(
                qApp, [this] { dispatcher_->Stop(); }, Qt::QueuedConnection);
    };
    dispatcher_->CheckSelected(links);
    ASSERT_TRUE(AllEnded());

    std::vector<int> expected(16, imgLinkChecking);
    std::fill(expected.begin(), expected.begin() + 7, imgLinkOk);
    EXPECT_EQ(Images(links), expected);
    EXPECT_EQ(messages_, std::vector<std::string>{"All links checked !!"});

    onReadUrl_ = nullptr;
    dispatcher_->CheckSelected({links[10]});
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(links[10]->ImageIndex(), imgLinkOk);
}

TEST_F(CheckDispatcherTest, CheckAllTakesEveryLinkInDocumentOrder) {
    TMSTreeNode* a = tree_.Folder(tree_.Root, "A");
    const std::vector<TMSTreeNode*> links = {
        tree_.Link(a, "1", server_->Url("/status/200")),
        tree_.Link(a, "2", "mailto:x@y"),
        tree_.Link(tree_.Root, "3", server_->Url("/status/500")),
    };
    std::vector<TMSTreeNode*> asked;
    bool markedWhileListing = false;
    onReadUrl_ = [&](TMSTreeNode* node) { asked.push_back(node); };
    dispatcher_->CheckAll([&] { markedWhileListing = dispatcher_->CheckAllMarked(); });
    EXPECT_TRUE(markedWhileListing);
    EXPECT_FALSE(dispatcher_->CheckAllMarked()); // cleared once everything is handed out
    EXPECT_EQ(asked, (std::vector<TMSTreeNode*>{tree_.Root, a, links[0], links[1], links[2]}));
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(Images(links), (std::vector<int>{imgLinkOk, imgLinkUnsupported, imgLinkBroken}));
    EXPECT_EQ(server_->Seen("User-Agent"), "test_check_dispatcher"); // the executable's name
}

// The window closes while a run waits for a free worker: the run ends, nothing reported later
// reaches the tree or the results, and no message is shown.
TEST_F(CheckDispatcherTest, CloseEndsTheRunAndDropsLaterReports) {
    const auto links = AddSlowLinks(8, 300, "Slow");
    onReadUrl_ = [&](TMSTreeNode* node) {
        if (node == links[6])
            QMetaObject::invokeMethod(
                qApp, [this] { dispatcher_->Close(); }, Qt::QueuedConnection);
    };
    dispatcher_->CheckSelected(links);
    EXPECT_TRUE(PumpUntil([] { return TDownThread::Alive() == 0; }));
    EXPECT_EQ(Images(links), std::vector<int>(links.size(), imgLinkChecking));
    EXPECT_EQ(results_.Count(), 0);
    EXPECT_TRUE(messages_.empty());
}

} // namespace
