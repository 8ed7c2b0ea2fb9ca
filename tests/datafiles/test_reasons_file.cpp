// The reasons file: what it holds survives a save and a load whatever the servers sent, a file
// of another version or with any fault is refused as a whole, and one that is not there is no
// fault.

#include "datafiles/ReasonsFile.h"
#include "platform/Errors.h"
#include "tests/datafiles/ValueBytes.h"
#include "tests/support/Failures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using mosswick::test::ErrorOf;
using mosswick::test::TempFolder;

TCheckReason Hostile() {
    TCheckReason reason;
    reason.Kind = TReasonKind::rkCertificate;
    reason.Status = 404;
    reason.Phrase = "Not\tFound\n%s%n 100%";
    reason.RedirectStatuses = {301, 308, 302};
    reason.FinalUrl = "http://example.org/a\tb\r\nc";
    reason.Retried = true;
    reason.Detail = "line one\nline two\x01\x7F";
    reason.CheckedAt = 1733000000;
    return reason;
}

TEST(ReasonsFile, RoundTripKeepsEveryFieldAndOneLinePerRecord) {
    TCheckReasons reasons;
    reasons.Record("\\News\\Daily\t%.url", Hostile());
    reasons.Record("\\caf\xC3\xA9.url", TCheckReason{});
    TCheckReason farMoved; // the longest final address a check keeps
    farMoved.FinalUrl = "http://example.org/" + std::string(kMaxFinalUrlLength, 'x');
    reasons.Record("\\Far.url", farMoved);
    const std::string text = FormatReasons(reasons);
    EXPECT_EQ(text.rfind(std::string(ReasonsFileHeader) + "\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);

    const TCheckReasons back = ParseReasons(text);
    EXPECT_EQ(back.Entries(), reasons.Entries());
    EXPECT_EQ(FormatReasons(back), text);
}

// What a page showed beyond its status rides in the detail field of a web status, as words an
// older reader keeps as a detail it never shows, and a newer reader's words are passed over.
TEST(ReasonsFile, PageSignalsKeepTheFormatOfVersionOne) {
    TCheckReason blocked;
    blocked.Kind = TReasonKind::rkWebStatus;
    blocked.Status = 403;
    blocked.Signal = TAnswerSignal::asChallenge;
    blocked.FetchedIssuer = true;
    blocked.CheckedAt = 1733000000;
    TCheckReasons reasons;
    reasons.Record("\\a.url", blocked);
    const std::string line = "\\a.url\t1\t403\t\t\t\t0\t1733000000\tchallenge fetched-issuer\n";
    EXPECT_EQ(FormatReasons(reasons), std::string(ReasonsFileHeader) + "\n" + line);
    EXPECT_EQ(ParseReasons(FormatReasons(reasons)).Entries(), reasons.Entries());

    const std::string header = std::string(ReasonsFileHeader) + "\n";
    const TCheckReasons read =
        ParseReasons(header + "\\old.url\t1\t403\tForbidden\t\t\t0\t1\t\n" +
                     "\\new.url\t1\t200\tOK\t\t\t0\t1\tsome-later-word parked\n");
    EXPECT_EQ(read.LookUp("\\old.url")->Signal, TAnswerSignal::asNone);
    EXPECT_EQ(read.LookUp("\\new.url")->Signal, TAnswerSignal::asParked);
    EXPECT_EQ(read.LookUp("\\new.url")->Detail, "");
}

TEST(ReasonsFile, AnyFaultRefusesTheWholeFile) {
    const std::string header = std::string(ReasonsFileHeader) + "\n";
    const std::string good = "\\a.url\t1\t404\tNot Found\t301\thttp://b/\t0\t1733000000\t\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another version", "Mosswick check reasons 2\n" + good},
        {"no line end", header + good.substr(0, good.size() - 1)},
        {"a field short", header + "\\a.url\t1\t404\tNot Found\t\thttp://b/\t0\t1\n"},
        {"a field more", header + "\\a.url\t1\t404\tx\t\t\t0\t1\t\t\n"},
        {"status not a number", header + "\\a.url\t1\t4o4\tx\t\t\t0\t1\t\n"},
        {"unknown kind", header + "\\a.url\t99\t404\tx\t\t\t0\t1\t\n"},
        {"retried not 0 or 1", header + "\\a.url\t1\t404\tx\t\t\t2\t1\t\n"},
        {"bad escape", header + "\\a.url\t1\t404\t%G1\t\t\t0\t1\t\n"},
        {"escape cut", header + "\\a.url\t1\t404\tx%4\t\t\t0\t1\t\n"},
        {"trailing comma", header + "\\a.url\t1\t404\tx\t301,\t\t0\t1\t\n"},
        {"empty key", header + "\t1\t404\tx\t\t\t0\t1\t\n"},
        {"huge number", header + "\\a.url\t1\t99999999999999\tx\t\t\t0\t1\t\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(ParseReasons(c.text), EReadError);
    }
    EXPECT_EQ(ParseReasons(header + good).Count(), 1);
}

TEST(ReasonsFile, LoadAddsUnknownKeysOnlyAndABadFileAddsNothing) {
    TempFolder folder;
    const std::string path = folder.pathOf("mosswick_rs.txt");
    TCheckReasons reasons;
    LoadReasonsFile(reasons, path); // no file: nothing, no fault
    EXPECT_EQ(reasons.Count(), 0);

    TCheckReasons saved;
    saved.Record("\\a.url", Hostile());
    saved.Record("\\b.url", Hostile());
    SaveReasonsFile(saved, path);
    TCheckReason known;
    known.Status = 200;
    reasons.Record("\\A.URL", known);
    LoadReasonsFile(reasons, path);
    EXPECT_EQ(reasons.Count(), 2);
    EXPECT_EQ(reasons.LookUp("\\a.url")->Status, 200);
    EXPECT_EQ(*reasons.LookUp("\\b.url"), Hostile());

    folder.createFile("mosswick_rs.txt", std::string(ReasonsFileHeader) + "\n\\c.url\tjunk\n");
    TCheckReasons none;
    EXPECT_NE(ErrorOf([&] { LoadReasonsFile(none, path); }).find(path), std::string::npos)
        << "a bad file was read";
    EXPECT_EQ(none.Count(), 0);
}

} // namespace
