// The reasons of verdicts: the words the user reads for each kind, server text made safe, and
// the list that keeps them under the keys of the check results.

#include "core/CheckReasons.h"
#include "core/LinkImage.h"
#include "core/VerdictWords.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Fills only what most rows need. Retried and RedirectStatuses keep their defaults, and a test
// that wants them sets them on the result.
TCheckReason Reason(TReasonKind Kind, int Status = 0, std::string Phrase = {},
                    std::string Detail = {}) {
    TCheckReason reason;
    reason.Kind = Kind;
    reason.Status = Status;
    reason.Phrase = std::move(Phrase);
    reason.Detail = std::move(Detail);
    return reason;
}

TEST(CheckReasons, EachKindInPlainWords) {
    using K = TReasonKind;
    // The count in the text comes from the length of RedirectStatuses: {301, 302} reads as "after
    // 2 redirections", while 200 is the status of the final answer.
    TCheckReason moved = Reason(K::rkWebStatus, 200, "OK");
    moved.RedirectStatuses = {301, 302};
    TCheckReason retried = Reason(K::rkWebStatus, 503, "Service Unavailable");
    retried.Retried = true;
    // A phrase sent by the server wins over the usual one, as "Slow Down" for 429 shows. Without
    // one, 404 gets its standard phrase, and 599, which has none, stays a bare number. What Detail
    // means depends on the kind: an address that failed earlier, a certificate error, or a scheme.
    const struct {
        TCheckReason reason;
        const char* text;
    } cases[] = {
        {Reason(K::rkWebStatus, 404, "Not Found"), "404 Not Found"},
        {Reason(K::rkWebStatus, 404), "404 Not Found"}, // no phrase sent (HTTP/2)
        {Reason(K::rkWebStatus, 599), "599"},
        {Reason(K::rkWebStatus, 403, "Forbidden"),
         "the site refused the check (403 Forbidden); it may still open in a browser"},
        {Reason(K::rkWebStatus, 429, "Slow Down"),
         "the site refused the check (429 Slow Down); it may still open in a browser"},
        {retried, "the site refused the check (503 Service Unavailable); it may still open in a "
                  "browser (retried once)"},
        {moved, "200 OK, after 2 redirections"},
        {Reason(K::rkNameNotFound), "name not found"},
        {Reason(K::rkConnectionRefused), "connection refused"},
        {Reason(K::rkConnectTimeout), "no answer in time (while connecting)"},
        {Reason(K::rkHostTimedOutBefore, 0, {}, "http://gone.example/a"),
         "no answer from the host, as for http://gone.example/a (connect time-out)"},
        {Reason(K::rkHostNotFoundBefore, 0, {}, "http://gone.example/a"),
         "no answer from the host, as for http://gone.example/a (name not resolved)"},
        {Reason(K::rkCheckTimeout), "no answer in time (the whole check took too long)"},
        {Reason(K::rkCertificate, 0, {}, "self-signed certificate"),
         "certificate refused: self-signed certificate"},
        {Reason(K::rkTooManyRedirects), "redirection loop or too many redirections"},
        {Reason(K::rkRedirectScheme, 0, {}, "file"),
         "redirected to a file: address, which is not followed"},
        {Reason(K::rkConnectionClosed), "the connection was closed or reset"},
        {Reason(K::rkNotHttp), "not an HTTP answer"},
        {Reason(K::rkFtpLoginRefused), "FTP login refused"},
        {Reason(K::rkFtpNotFound), "no such file or folder on the FTP server"},
        {Reason(K::rkFileMissing), "no such file"},
        {Reason(K::rkFileIsFolder), "names a folder, not a file"},
        {Reason(K::rkNoScheme),
         "not checkable: the address has no file:///, ftp://, http:// or https://"},
        {Reason(K::rkSchemeInCapitals, 0, {}, "HTTP://"),
         "not checked: HTTP:// was written in capitals, which an earlier version passed over; "
         "check it again"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReasonText(c.reason), c.text);
}

// An empty list must give false, although "all of none" would be true in plain logic; otherwise a
// link that was never redirected would count as moved.
TEST(CheckReasons, OnlyPermanentRedirectionsMeanTheAddressMoved) {
    TCheckReason reason;
    EXPECT_FALSE(reason.AllPermanent()); // no redirection at all
    reason.RedirectStatuses = {301, 308};
    EXPECT_TRUE(reason.AllPermanent());
    // A single temporary redirection is enough to spoil the chain, even next to a permanent one.
    reason.RedirectStatuses = {301, 302};
    EXPECT_FALSE(reason.AllPermanent());
}

TEST(CheckReasons, ServerTextIsMadeSafe) {
    // Five bytes, as the last letter takes two. A limit of 4 falls between those two, so the cut
    // goes back to 3 bytes.
    const std::string accented = "caf\xC3\xA9";
    // The limit counts bytes, not characters. Outer white space is trimmed, but a tab inside is
    // removed without leaving a space: "a\tb" becomes "ab". The literals are split after \x01 and
    // \x7F because the letters c and d would otherwise be read as more hex digits.
    const struct {
        std::string in;
        std::size_t limit;
        std::string out;
    } cases[] = {
        {"  Not Found \r\n", 200, "Not Found"},
        {"a\tb\x01"
         "c\x7F"
         "d%s%n",
         200, "abcd%s%n"}, // control characters go, % stays as text
        {std::string(300, 'x'), 200, std::string(200, 'x')},
        {accented, 4, "caf"}, // never half a character
        {"\r\n", 200, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeServerText(c.in, c.limit), c.out) << c.in;
}

TEST(CheckReasons, KeptUnderTheKeysOfTheCheckResults) {
    TCheckReasons reasons;
    reasons.Record("\\News\\Daily.url", Reason(TReasonKind::rkWebStatus, 404));
    // Add does not replace: the key differs only in letter case, so it counts as present and the
    // 404 stays, as the look-up below confirms.
    EXPECT_FALSE(reasons.Add("\\news\\DAILY.URL", Reason(TReasonKind::rkNameNotFound)));
    // Fatal on purpose, as the next line dereferences the pointer.
    ASSERT_NE(reasons.LookUp("\\NEWS\\daily.url"), nullptr);
    EXPECT_EQ(reasons.LookUp("\\NEWS\\daily.url")->Status, 404);

    reasons.Record("\\Tech\\Daily.url", Reason(TReasonKind::rkFileMissing)); // a stale entry
    // The moved entry replaces the stale one at its new key, so two entries become one, with the
    // status 404 of the moved one.
    reasons.ChangeKey("\\news\\daily.url", "\\Tech\\Daily.url");
    EXPECT_EQ(reasons.Count(), 1);
    EXPECT_EQ(reasons.LookUp("\\Tech\\Daily.url")->Status, 404);
    // Changing an absent key must not create an entry at the new one; the final count of 0 would
    // show it.
    reasons.ChangeKey("\\absent.url", "\\other.url");
    reasons.Remove("\\TECH\\DAILY.URL");
    EXPECT_EQ(reasons.Count(), 0);
}

TEST(CheckReasons, VerdictWords) {
    EXPECT_EQ(VerdictWords(imgLinkOk), "Working");
    EXPECT_EQ(VerdictWords(imgLinkBroken), "Broken");
    EXPECT_EQ(VerdictWords(imgLinkUnsupported), "Not checkable");
    EXPECT_EQ(VerdictWords(imgLinkUnchecked), "Not checked yet");
    // An image that stands for no verdict gives an empty text.
    EXPECT_EQ(VerdictWords(imgFolderClosed), "");
}

} // namespace
