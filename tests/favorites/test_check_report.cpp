// The report of a run, byte for byte, over a small Favorites folder: quoting, formulas made
// harmless, fields a check did not give left empty, the history's columns, excluded links as
// the tree shows them (those never checked too, in folders never opened), and verdicts of files
// that are gone and links never checked left out.
#include "core/LinkImage.h"
#include "favorites/CheckReport.h"
#include "favorites/FavoritesStore.h"
#include "platform/Errors.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using mosswick::test::readBytes;
using mosswick::test::TempFolder;

TEST(CheckReport, ExactBytesForASmallTree) {
    TempFolder disk;
    const auto shortcut = [&](const std::string& Relative, const std::string& Address) {
        disk.createFile("Favorites/" + Relative, "[InternetShortcut]\r\nURL=" + Address + "\r\n");
    };
    shortcut("News/Daily.url", "http://news.example.org/");
    shortcut("Say \"hi\", world.url", "http://example.org/a,b");
    shortcut("Sum.url", "=HYPERLINK(\"http://evil.example/\")");
    shortcut("Caf\xC3\xA9.url", "https://caf\xC3\xA9.example.org/");
    shortcut("Unchecked.url", "http://example.org/later");
    shortcut("Intranet/Wiki.url", "http://wiki.intranet/");
    shortcut("Intranet/Deeper/Portal.url", "http://portal.intranet/"); // never checked
    shortcut("Private.url", "http://private.example.org/");            // never checked
    shortcut("Caf\xE9 Latin-1.url", "http://example.org/caf\xE9");
    TMSTreeNodes items;
    TFavoritesStore store(items);
    store.SetFavoritesPath(disk.pathOf("Favorites"));

    TCheckReason moved;
    moved.Kind = TReasonKind::rkWebStatus;
    moved.Status = 200;
    moved.Phrase = "OK";
    moved.RedirectStatuses = {301};
    moved.FinalUrl = "https://news.example.org/";
    moved.CheckedAt = 1700000000;
    TCheckReason missing;
    missing.Kind = TReasonKind::rkWebStatus;
    missing.Status = 404;
    missing.Phrase = "Not Found";
    missing.CheckedAt = 1700000061;
    TCheckReason noScheme;
    noScheme.Kind = TReasonKind::rkNoScheme;
    noScheme.CheckedAt = 1700000062;

    store.CheckResults().Record("\\News\\Daily.url", imgLinkOk);
    store.CheckReasons().Record("\\News\\Daily.url", moved);
    store.CheckResults().Record("\\Say \"hi\", world.url", imgLinkBroken);
    store.CheckReasons().Record("\\Say \"hi\", world.url", missing);
    store.CheckResults().Record("\\Sum.url", imgLinkUnsupported);
    store.CheckReasons().Record("\\Sum.url", noScheme);
    store.CheckResults().Record("\\Caf\xC3\xA9.url", imgLinkBroken); // from an older run
    store.CheckResults().Record("\\Deleted.url", imgLinkOk);         // its file is gone
    store.CheckResults().Record("\\Caf\xE9 Latin-1.url", imgLinkOk); // not UTF-8
    store.History().Record("\\News\\Daily.url",
                           {TLinkOutcome::loWorking, 1699000000, 3, 1700000000, 1700000000});
    store.CheckResults().Record("\\Intranet\\Wiki.url", imgLinkBroken);
    store.Exclusions().Add("\\Intranet");
    store.Exclusions().Add("\\Private.url");
    store.Refresh(); // the top level only: the excluded folder is listed for the report

    const std::string expected =
        "Item path,Address,Verdict,Reason,Final address,Checked,Verdict since,Checks in a row,"
        "Last worked\r\n"
        "\\Caf\xEF\xBF\xBD"
        "E9 Latin-1.url,http://example.org/caf\xEF\xBF\xBD"
        "E9,Working,,,,,,\r\n"
        "\\Caf\xC3\xA9.url,https://caf\xC3\xA9.example.org/,Broken,,,,,,\r\n"
        "\\Intranet\\Deeper\\Portal.url,http://portal.intranet/,Not checkable,\"not checked, by "
        "your choice\",,,,,\r\n"
        "\\Intranet\\Wiki.url,http://wiki.intranet/,Not checkable,\"not checked, by your "
        "choice\",,,,,\r\n"
        "\\News\\Daily.url,http://news.example.org/,Working,\"200 OK, after 1 redirection\","
        "https://news.example.org/,2023-11-14T22:13:20Z,2023-11-03T08:26:40Z,3,"
        "2023-11-14T22:13:20Z\r\n"
        "\\Private.url,http://private.example.org/,Not checkable,\"not checked, by your "
        "choice\",,,,,\r\n"
        "\"\\Say \"\"hi\"\", world.url\",\"http://example.org/a,b\",Broken,404 Not Found,,"
        "2023-11-14T22:14:21Z,,,\r\n"
        "\\Sum.url,\"'=HYPERLINK(\"\"http://evil.example/\"\")\",Not checkable,"
        "\"not checkable: the address has no file:///, ftp://, http:// or https://\",,"
        "2023-11-14T22:14:22Z,,,\r\n";
    EXPECT_EQ(CheckReportText(store), expected);

    const std::string file = disk.pathOf("report.csv");
    SaveCheckReport(store, file);
    EXPECT_EQ(readBytes(file), expected);
    EXPECT_THROW(SaveCheckReport(store, disk.pathOf("Favorites")), EFCreateError);
    std::filesystem::remove_all(disk.pathOf("Favorites")); // Qt's clean-up cannot name it all
}

} // namespace
