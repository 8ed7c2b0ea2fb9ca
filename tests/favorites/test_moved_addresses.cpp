// Writing the address a page moved to into its shortcut: which remembered checks count as a
// move for good, the one question, and the shortcut file keeping every other byte.
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/MovedAddresses.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mosswick::test::readBytes;
using mosswick::test::TempFolder;

const std::string NewPlace = "https://new.example.org/page";

class MovedAddresses : public ::testing::Test {
protected:
    MovedAddresses() {
        Store.SetFavoritesPath(Disk.pathOf("Favorites"));
        Dialogs.Confirm = [this](const std::string& Text) {
            Questions.push_back(Text);
            return Answer;
        };
        Dialogs.ShowError = [this](const std::string& Text) { Errors.push_back(Text); };
    }

    // A listed link whose shortcut holds Bytes, remembered with Image and Reason.
    void Link(const std::string& Name, const std::string& Bytes, int Image,
              const TCheckReason& Reason) {
        Disk.createFile("Favorites/" + Name + ".url", Bytes);
        Store.RefreshInFull();
        Store.CheckResults().Record("\\" + Name + ".url", Image);
        Store.CheckReasons().Record("\\" + Name + ".url", Reason);
    }
    std::vector<TMSTreeNode*> AllLinks() const {
        std::vector<TMSTreeNode*> links;
        for (TMSTreeNode* node = Store.RootNode()->GetFirstChild(); node;
             node = node->GetNextSibling())
            links.push_back(node);
        return links;
    }
    std::string Bytes(const std::string& Name) const {
        return readBytes(Disk.pathOf("Favorites/" + Name + ".url"));
    }

    static TCheckReason Moved(std::vector<int> Redirects, std::string FinalUrl = NewPlace,
                              int Status = 200, TReasonKind Kind = TReasonKind::rkWebStatus) {
        TCheckReason reason;
        reason.Kind = Kind;
        reason.Status = Status;
        reason.RedirectStatuses = std::move(Redirects);
        reason.FinalUrl = std::move(FinalUrl);
        return reason;
    }

    TempFolder Disk;
    TMSTreeNodes Items;
    TFavoritesStore Store{Items};
    TTidyDialogs Dialogs;
    bool Answer = true;
    std::vector<std::string> Questions;
    std::vector<std::string> Errors;
};

// Only a chain of permanent redirections ending on a working page at a writable web address
// is a move; everything else, temporary redirections above all, leaves the shortcut alone.
TEST_F(MovedAddresses, OnlyPermanentMovesToAWorkingPageAreWritten) {
    const std::string old = "[InternetShortcut]\r\nURL=http://old.example.org/page\r\n";
    const struct {
        const char* name;
        int image;
        TCheckReason reason;
        bool written;
    } cases[] = {
        {"p301", imgLinkOk, Moved({301}), true},
        {"p308", imgLinkOk, Moved({308}), true},
        {"p301p308", imgLinkOk, Moved({301, 308, 301}), true},
        {"t302", imgLinkOk, Moved({302}), false},
        {"t303", imgLinkOk, Moved({303}), false},
        {"t307", imgLinkOk, Moved({307}), false},
        {"p301t302", imgLinkOk, Moved({301, 302}), false},
        {"t307p308", imgLinkOk, Moved({307, 308}), false},
        {"none", imgLinkOk, Moved({}), false},
        {"gone", imgLinkBroken, Moved({301}, NewPlace, 404), false},
        {"same", imgLinkOk, Moved({301}, "http://old.example.org/page"), false},
        {"cr", imgLinkOk, Moved({301}, NewPlace + "\r[Evil]"), false},
        {"lf", imgLinkOk, Moved({301}, NewPlace + "\nURL=http://evil/"), false},
        {"nul", imgLinkOk, Moved({301}, NewPlace + std::string(1, '\0') + "x"), false},
        {"tab", imgLinkOk, Moved({301}, NewPlace + "\tx"), false},
        {"esc", imgLinkOk, Moved({301}, NewPlace + "\x1b[31m"), false},
        {"del", imgLinkOk, Moved({301}, NewPlace + "\x7f"), false},
        {"unit", imgLinkOk, Moved({301}, NewPlace + "\x1f"), false},
        {"userpass", imgLinkOk, Moved({301}, "https://user:secret@new.example.org/page"), false},
        {"user", imgLinkOk, Moved({301}, "http://token@new.example.org/"), false},
        {"atinpath", imgLinkOk, Moved({301}, "https://new.example.org/@someone?to=a@b#c@d"), true},
        {"blankend", imgLinkOk, Moved({301}, NewPlace + " "), false},
        {"full2047", imgLinkOk, Moved({301}, NewPlace + std::string(2047 - NewPlace.size(), 'x')),
         true},
        {"cut2048", imgLinkOk, Moved({301}, NewPlace + std::string(2048 - NewPlace.size(), 'x')),
         false},
        {"long2129", imgLinkOk, Moved({301}, NewPlace + std::string(2129 - NewPlace.size(), 'x')),
         false},
        {"script", imgLinkOk, Moved({301}, "javascript:alert(1)"), false},
        {"ftp", imgLinkOk, Moved({301}, NewPlace, 0, TReasonKind::rkFtpFound), false},
    };
    for (const auto& c : cases)
        Link(c.name, old, c.image, c.reason);
    Disk.createDir("Favorites/Folder");
    Store.RefreshInFull();

    const TMovedOutcome outcome = ApplyMovedAddresses(Store, AllLinks(), Dialogs);
    EXPECT_EQ(Questions,
              std::vector<std::string>{"Write the new addresses of 5 moved links into their "
                                       "shortcuts?"});
    EXPECT_EQ(outcome.Found, 5);
    EXPECT_EQ(outcome.Written.size(), 5u);
    EXPECT_TRUE(outcome.Error.empty());
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(c.name),
                  c.written ? "[InternetShortcut]\r\nURL=" + c.reason.FinalUrl + "\r\n" : old)
            << c.name;
}

// A move that is not written says why, in the words the tooltip shows; the address a shortcut
// gives back whole, with nothing a bookmark must not keep, has nothing to say.
TEST(WriteBackRefusal, NamesWhatKeepsAnAddressOutOfAShortcut) {
    const std::string cut = "https://new.example.org/" + std::string(kMaxFinalUrlLength, 'x');
    const struct {
        std::string address;
        const char* why;
    } cases[] = {
        {NewPlace, ""},
        {NewPlace + std::string(2047 - NewPlace.size(), 'x'), ""},
        {NewPlace + std::string(2129 - NewPlace.size(), 'x'),
         "it is 2,129 characters long; a shortcut gives back 2,047 at most"},
        {cut.substr(0, kMaxFinalUrlLength),
         "it is longer than 8,192 characters and was kept cut; a shortcut gives back 2,047 at "
         "most"},
        {NewPlace + "\tx", "it holds a control character"},
        {NewPlace + std::string(1, '\0'), "it holds a control character"},
        {"https://user:secret@new.example.org/", "it holds a user name or password"},
        {" " + NewPlace, "it is not a web address"},
        {NewPlace + " ",
         "a shortcut would not give it back exactly (blanks or quotes at its ends)"},
        {"mailto:someone@example.org", "it is not a web address"},
        {"", "it is not a web address"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WriteBackRefusal(c.address), c.why) << c.address.substr(0, 60);
}

// The shortcut keeps its other sections, its other keys, a second "URL" outside its section and
// its CRLF line ends: only the one value changes.
TEST_F(MovedAddresses, EveryOtherByteOfTheShortcutStays) {
    const std::string head = "\xEF\xBB\xBF[DEFAULT]\r\nBASEURL=http://old.example.org/page\r\n"
                             "[InternetShortcut]\r\nIDList=\r\nURL=";
    const std::string tail = "\r\nIconIndex=0\r\nHotKey=0\r\n\r\n"
                             "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n"
                             "[Other]\nURL=http://keep.example.org/\n";
    Link("Page", head + "http://old.example.org/page" + tail, imgLinkOk, Moved({308}));
    const TMovedOutcome outcome = ApplyMovedAddresses(Store, AllLinks(), Dialogs);
    ASSERT_EQ(outcome.Written.size(), 1u);
    EXPECT_EQ(Questions,
              std::vector<std::string>{"Write the new address of 1 moved link into its shortcut?"});
    const std::string after = head + NewPlace + tail;
    EXPECT_EQ(Bytes("Page"), after);
}

// Cancel writes nothing; with nothing moved there is no question at all.
TEST_F(MovedAddresses, CancelOrNothingMovedWritesNothing) {
    const std::string old = "[InternetShortcut]\r\nURL=http://old.example.org/\r\n";
    Link("Page", old, imgLinkOk, Moved({301}));
    Answer = false;
    TMovedOutcome outcome = ApplyMovedAddresses(Store, AllLinks(), Dialogs);
    EXPECT_EQ(outcome.Found, 1);
    EXPECT_TRUE(outcome.Written.empty());
    EXPECT_EQ(Bytes("Page"), old);

    Questions.clear();
    Store.CheckReasons().Record("\\Page.url", Moved({302}));
    outcome = ApplyMovedAddresses(Store, AllLinks(), Dialogs);
    EXPECT_EQ(outcome.Found, 0);
    EXPECT_TRUE(Questions.empty());
}

// A selected folder stands for every link below it, also in folders never opened; the top node
// for every link there is. A link met twice is written once.
TEST_F(MovedAddresses, ASelectedFolderStandsForTheLinksBelowIt) {
    const std::string old = "[InternetShortcut]\r\nURL=http://old.example.org/\r\n";
    const std::string moved = "[InternetShortcut]\r\nURL=" + NewPlace + "\r\n";
    for (const std::string name : {"News/Deep/a", "News/b", "c"}) {
        Disk.createFile("Favorites/" + name + ".url", old);
        std::string key = "\\" + name + ".url";
        std::replace(key.begin(), key.end(), '/', '\\');
        Store.CheckResults().Record(key, imgLinkOk);
        Store.CheckReasons().Record(key, Moved({301}));
    }
    Store.Refresh(); // News holds its placeholder
    TMSTreeNode* news = Store.RootNode()->GetFirstChild();
    while (news && news->Text() != "News")
        news = news->GetNextSibling();
    ASSERT_NE(news, nullptr);

    TMovedOutcome outcome = ApplyMovedAddresses(Store, {news, news}, Dialogs);
    EXPECT_EQ(outcome.Found, 2);
    EXPECT_EQ(outcome.Written.size(), 2u);
    EXPECT_EQ(Bytes("News/Deep/a"), moved);
    EXPECT_EQ(Bytes("News/b"), moved);
    EXPECT_EQ(Bytes("c"), old);

    outcome = ApplyMovedAddresses(Store, {Store.RootNode()}, Dialogs);
    EXPECT_EQ(outcome.Found, 1);
    EXPECT_EQ(Bytes("c"), moved);
}

} // namespace
