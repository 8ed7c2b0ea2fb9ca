// What a final answer means beyond its status, judged from the facts alone: refusals and bot
// challenges (blocked), parked domains, "not found" pages and front-page redirections (broken),
// sign-in redirections (working); and the page reader's behaviour on hostile bytes.

#include "checker/AnswerMeaning.h"
#include "checker/PageReading.h"
#include "tests/support/FuzzInputs.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using S = TAnswerSignal;

// Title and Body are pasted in without escaping, so a test can pass markup or raw bytes through
// either. The page declares no charset of its own, which leaves the choice to a byte-order mark or
// to the answer's ContentType.
std::string Page(const std::string& Title, const std::string& Body = "") {
    return "<!doctype html><html><head><title>" + Title + "</title></head><body>" + Body +
           "</body></html>";
}

// Builds the facts of one final answer for the judging functions. Mitigated and Missing are not
// set here; a test that needs them, or another ContentType, assigns them afterwards.
TFinalAnswer Answer(std::string_view Url, std::string_view FinalUrl, long Status, int Redirects,
                    std::string_view Body) {
    TFinalAnswer answer;
    answer.Url = Url;
    answer.FinalUrl = FinalUrl;
    answer.Status = Status;
    answer.Redirects = Redirects;
    // The default makes each body count as a UTF-8 HTML page. The charset tests and the PDF check
    // overwrite it, since the same bytes can mean something else under another type.
    answer.ContentType = "text/html; charset=utf-8";
    answer.Body = Body;
    return answer;
}

TEST(PageReading, TitleHeadingFormsAndSources) {
    // One page holds every kind of fact, with a decoy: the title inside the script's string comes
    // after the real one and must not be taken for a title.
    const TPageFacts facts = ReadPage(
        "<html><head><title>\n  Shop  &amp;\tMore </title><script src='//cdn.example/a.js'>"
        "var x = '<title>not this</title>';</script></head><body><h2>Second</h2>"
        "<h1>Main <b>heading</b></h1><form action='/account/login'><input TYPE=Password>"
        "</form><div class='box cf-turnstile'></div><iframe src='https://f.example/'></iframe>");
    // The entity is decoded and each run of white space becomes one space, with none left at the
    // ends: "\n  Shop  &amp;\tMore " gives "Shop & More".
    EXPECT_EQ(facts.Title, "Shop & More");
    // The <h1> is chosen although the <h2> stands before it, and the text inside its <b> is joined
    // in. Headings, checked next, keeps both in document order.
    EXPECT_EQ(facts.Heading, "Main heading");
    EXPECT_EQ(facts.Headings, (std::vector<std::string>{"Second", "Main heading"}));
    // The attribute is written TYPE=Password, so neither the case of its name and value nor the
    // missing quotes may matter.
    EXPECT_TRUE(facts.PasswordField);
    // The marker is the second of two class names in 'box cf-turnstile', so a comparison with the
    // whole attribute would miss it.
    EXPECT_TRUE(facts.ChallengeMarkup);
    EXPECT_EQ(facts.FormActions, std::vector<std::string>{"/account/login"});
    // Scripts and frames share one list, in document order, and each address stays as written: the
    // one without a scheme is not resolved against the page.
    EXPECT_EQ(facts.Sources,
              (std::vector<std::string>{"//cdn.example/a.js", "https://f.example/"}));
}

// Pages no server should send, and some do: each is read without a crash or a hang, and
// nothing in them becomes a signal that is not plainly there.
TEST(PageReading, HostilePagesAreReadSafely) {
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(22);
    // The noise is exactly as long as the page cap, so the reader has to go through the largest
    // page it accepts.
    std::string noise(kMaxPageBytes, '\0');
    // Each 32-bit number is cut to its low byte, so null bytes, stray "<" and broken UTF-8 can all
    // turn up.
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string longTitle = Page(std::string(100 * 1024, 'x'));
    // C3 opens a two-byte sequence but 28 cannot continue it, FF and FE never occur in UTF-8, and
    // E2 82 is a three-byte sequence cut short. The words before the broken bytes are intact,
    // which is why this page alone must give a signal below.
    const std::string badUtf8 = Page("Seite nicht gefunden \xC3\x28\xFF\xFE", "<h1>\xE2\x82</h1>");
    std::string nestedDivs, nestedBold, nestedMixed;
    // None of the tags is closed, so each string nests at least 10,000 elements deep; a reader
    // that recursed once per level could run out of stack. nestedMixed alternates links holding
    // tables (even i) with inline tags (odd i).
    for (int i = 0; i < 10000; ++i) {
        nestedDivs += "<div>";
        nestedBold += "<b>";
        nestedMixed += i % 2 ? "<span><i>" : "<a href=x><table><tr><td>";
    }
    // The list holds pointers, which avoids copying large strings and lets the loop recognise
    // badUtf8 by its address.
    for (const std::string* html : std::initializer_list<const std::string*>{
             &noise, &longTitle, &badUtf8, &nestedDivs, &nestedBold, &nestedMixed}) {
        const TPageFacts facts = ReadPage(*html);
        // The caps are upper bounds here; the exact length is checked after the loop on the long
        // title, where 102,400 characters must shrink to kMaxPageText.
        EXPECT_LE(facts.Title.size(), kMaxPageText);
        EXPECT_LE(facts.Heading.size(), kMaxPageText);
        // With status 200, no redirections and equal addresses, the body is the only thing left
        // that could raise a signal.
        const TAnswerSignal signal =
            MeaningOfAnswer(Answer("http://a.example/x", "http://a.example/x", 200, 0, *html));
        if (html == &badUtf8)
            EXPECT_EQ(signal, S::asNotFoundPage);
        else
            EXPECT_EQ(signal, S::asNone);
    }
    // The title of 100 KB is cut, on a character boundary, never read past the page cap.
    EXPECT_EQ(ReadPage(longTitle).Title, std::string(kMaxPageText, 'x'));
}

// Shapes of foreign content inside tables and selects that once ended the program in the middle
// of a check (a parser's assertion), on a page that answered 200 and on one that answered 403:
// each is read, a title inside a picture or formula is not the page's, and what follows the
// foreign content is still read.
TEST(PageReading, ForeignContentInTablesAndSelects) {
    const struct {
        const char* Html;
        // An empty string means that the page has no title of its own, because the only <title>
        // tags stand where they do not count.
        const char* Title;
    } cases[] = {
        {"<table><svg><select><title><select><table>", ""},
        {"<svg><title>Icon</title></svg><math/><title>Page</title>", "Page"},
        {"<title>Shop</title><select><title></title><svg><table><math><select><title></select>"
         "<table><svg><td><math><mi>",
         "Shop"},
        {"<title>403 Forbidden</title><table><select><title><svg><desc><table><select><title>"
         "</title></svg><math><mtext><table><td><svg>",
         "403 Forbidden"},
        {"<select><title>x</title><svg><title>Icon</title></svg></select><h1>Below</h1>", "x"},
        {"<math><mi><svg><foreignObject><table><select><title>Formula</title>", ""},
        {"<table><tr><td><svg><tr><td><math><tr><select><option><svg><title>", ""},
    };
    for (const auto& page : cases) {
        // The markup is printed on failure because the rows have no names.
        EXPECT_EQ(ReadPage(page.Html).Title, page.Title) << page.Html;
        // Both statuses are judged because a refusal is also checked for challenge markup. The
        // signal is thrown away on purpose: what counts is that the call returns.
        for (const long status : {200L, 403L})
            (void)MeaningOfAnswer(Answer("http://a.example/x", "http://a.example/x", status, 0,
                                         page.Html));
    }
    // The <svg> and the <select> are both closed here, so the heading after them belongs to the
    // page again and must be found.
    EXPECT_EQ(ReadPage("<select><svg></svg></select><h1>Below</h1>").Heading, "Below");
}

// A page is read in the charset of its byte-order mark, else of the answer's header, else of its
// <meta> in its first 1,024 bytes; text that is not UTF-8 with no charset the decoder knows (none,
// an unknown or overlong label, a UTF-16 claim for bytes that are not) reads as windows-1252;
// what a charset cannot read is replaced where it stands and the rest still reads.
TEST(PageReading, DecodedByTheDeclaredCharset) {
    // Held as raw Shift_JIS bytes, because the expected titles in this source are UTF-8 and the
    // test is about getting from one to the other.
    const std::string sjisTitle = "\x83\x79\x81\x5b\x83\x57\x82\xaa\x8c\xa9\x82\xc2\x82\xa9"
                                  "\x82\xe8\x82\xdc\x82\xb9\x82\xf1"; // ページが見つかりません
    const std::string cyrillic = "\xd1\xf2\xf0\xe0\xed\xe8\xf6\xe0 \xed\xe5 "
                                 "\xed\xe0\xe9\xe4\xe5\xed\xe0"; // Страница не найдена
    // Some literals are split, as in "\xb1" "d", because a hex escape swallows every hex digit
    // after it and the d would become part of the byte.
    const struct {
        const char* Case;
        // A std::string with a given length, because the UTF-16 row contains null bytes that would
        // end a C string: 2 bytes of mark plus 8 characters of 2 bytes make the 18 in that row.
        std::string Html;
        // An empty value stands for an answer without the header, so only the page's bytes and its
        // <meta> can decide. In the late <meta> row the comment takes 4 + 1,100 + 3 = 1,107 bytes,
        // which puts the declaration past the 1,024 that are searched.
        std::string ContentType;
        const char* Title;
    } cases[] = {
        {"Shift_JIS by header", "<title>" + sjisTitle + "</title>", "text/html; charset=Shift_JIS",
         "ページが見つかりません"},
        {"Shift_JIS by meta", "<meta charset=\"shift_jis\"><title>" + sjisTitle + "</title>",
         "text/html", "ページが見つかりません"},
        {"windows-1251 by header", "<title>" + cyrillic + "</title>",
         "text/html;charset=\"windows-1251\"", "Страница не найдена"},
        {"windows-1251 by http-equiv",
         "<meta http-equiv=Content-Type content='text/html; charset=windows-1251'><title>" +
             cyrillic + "</title>",
         "", "Страница не найдена"},
        {"header before meta", "<meta charset=utf-8><title>" + cyrillic + "</title>",
         "text/html; charset=cp1251", "Страница не найдена"},
        {"ISO-8859-2 by header", "<title>B\xb3\xb1" "d</title>", "text/html; charset=ISO-8859-2",
         "Błąd"},
        {"ISO-8859-1 means windows-1252", "<title>\x93" "Caf\xe9\x94</title>",
         "text/html; charset=iso-8859-1", "“Café”"},
        {"ISO-8859-15 by meta", "<meta charset=iso-8859-15><title>\xa4 5</title>", "", "€ 5"},
        {"UTF-8 byte-order mark before the header", "\xEF\xBB\xBF<title>Caf\xc3\xa9</title>",
         "text/html; charset=windows-1251", "Café"},
        {"UTF-16LE byte-order mark", std::string("\xFF\xFE<\0t\0i\0t\0l\0e\0>\0\xe9\0", 18),
         "", "é"},
        {"unknown charset means UTF-8", "<title>Caf\xc3\xa9</title>", "text/html; charset=x-foo",
         "Café"},
        {"not UTF-8 and undeclared means windows-1252", "<title>Caf\xe9 \x93ok\x94</title>", "",
         "Café “ok”"},
        {"a lying UTF-8 header means windows-1252", "<title>Caf\xe9</title>",
         "text/html; charset=utf-8", "Café"},
        {"an unknown charset means windows-1252", "<title>Caf\xe9</title>",
         "text/html; charset=x-no-such-charset", "Café"},
        {"a charset name of 1 KB is none", "<title>Caf\xe9</title>",
         "text/html; charset=" + std::string(1024, 'a'), "Café"},
        {"a UTF-16 claim for bytes that are not", "<title>Caf\xc3\xa9</title>",
         "text/html; charset=utf-16", "Café"},
        {"meta past the first 1,024 bytes is not read",
         "<!--" + std::string(1100, ' ') + "--><meta charset=windows-1251><title>\xe9</title>", "",
         "é"},
        {"a sequence Shift_JIS cannot read", "<title>\x82\xa0\x82\xff!</title>",
         "text/html; charset=Shift_JIS", "あ\uFFFD\uFFFD!"},
    };
    // The titles are compared as UTF-8, so a row fails on a wrongly chosen charset as well as on a
    // lost character.
    for (const auto& page : cases)
        EXPECT_EQ(ReadPage(page.Html, page.ContentType).Title, page.Title) << page.Case;
    // A "not found" page in Japanese, served as such, is a dead page.
    TFinalAnswer answer = Answer("http://a.example/x", "http://a.example/x", 200, 0,
                                 cases[0].Html);
    // The header has to be replaced before judging. Under the utf-8 that Answer sets, these bytes
    // would fall back to windows-1252 and the Japanese phrase would not be recognised.
    answer.ContentType = cases[0].ContentType;
    EXPECT_EQ(MeaningOfAnswer(answer), S::asNotFoundPage);
}

// Every page the fuzzer kept, crashers of the old parser among them, reads within the caps.
TEST(PageReading, FuzzInputsReadWithinTheCaps) {
    const auto inputs = mosswick::test::FuzzInputs("fuzz_page_reading");
    // Without this check an empty set of inputs would let the loop below pass having read nothing.
    EXPECT_FALSE(inputs.empty());
    for (const auto& [name, bytes] : inputs) {
        // The type names no charset, so any byte-order mark, <meta> or fallback in the input
        // itself goes through the decoder too.
        const TPageFacts facts = ReadPage(bytes, "text/html");
        EXPECT_LE(facts.Title.size(), kMaxPageText) << name;
        EXPECT_LE(facts.Sources.size(), kMaxPageSources) << name;
    }
}

// A tag inside a title is dropped and the spaces around it merge into one, while a title inside a
// script's string is script text and never becomes the page's.
TEST(PageReading, MarkupInATitleIsReadAsMarkup) {
    EXPECT_EQ(ReadPage("<title>a <b> c</title>").Title, "a c");
    EXPECT_EQ(ReadPage("<script>var t = '<title>no</title>';</script><title>yes</title>").Title,
              "yes");
}

TEST(AnswerMeaning, SaysNotFound) {
    // The false rows show that a familiar phrase is not enough. "Not Found" alone is a dead page,
    // but "Not Found Records - Home" is a name, and "Top 404 songs" only contains the number. Site
    // names set off by a dash or a bar do not hide the message, and neither do capitals or a curly
    // apostrophe.
    const struct {
        const char* text;
        bool notFound;
    } cases[] = {
        {"404", true},
        {"404 - Page Not Found | Example Shop", true},
        {"Not Found", true},
        {"Error 404 – Example", true},
        {"Oops! That page can’t be found.", true},
        {"Seite nicht gefunden - Beispiel GmbH", true},
        {"Página no encontrada", true},
        {"PAGE INTROUVABLE", true},
        {"Pagina non trovata", true},
        {"Страница не найдена", true},
        {"ページが見つかりません", true},
        {"页面不存在", true},
        {"Lost and Found", false},
        {"Lost & Found | Example Shop", false},
        {"Top 404 songs", false},
        {"Not Found Records - Home", false},
        {"Found: a novel", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaysNotFound(c.text), c.notFound) << c.text;
}

TEST(AnswerMeaning, FrontPageRedirections) {
    // True needs both halves: the bookmark points deeper than a front page, and the redirection
    // ends on a bare one. The host may change on the way, and an address without a path counts the
    // same as "/". Language folders and index files are front pages too, so /de-DE/index.php has
    // lost nothing by ending on "/". A query marks a particular page, as in /?p=123.
    const struct {
        const char* from;
        const char* to;
        bool frontPage;
    } cases[] = {
        {"http://shop.example/products/old-item", "https://shop.example/", true},
        {"http://old.example/a/b.html", "https://new.example/", true},
        {"http://shop.example/blog/post", "http://shop.example", true},
        // The bookmark names a front page already, or the redirection ends on a deeper page.
        {"http://shop.example/", "https://shop.example/", false},
        {"http://shop.example", "https://www.shop.example/", false},
        {"http://shop.example/index.html", "http://shop.example/", false},
        {"http://shop.example/default.aspx", "http://shop.example/", false},
        {"http://shop.example/home", "http://shop.example/", false},
        {"http://shop.example/en/", "http://shop.example/", false},
        {"http://shop.example/de-DE/index.php", "http://shop.example/", false},
        {"http://shop.example/?page=2", "http://shop.example/", false},
        {"http://shop.example/products/item", "http://shop.example/products/", false},
        {"http://shop.example/item", "http://shop.example/?p=123", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSentToFrontPage(c.from, c.to), c.frontPage) << c.from << " -> " << c.to;
}

TEST(AnswerMeaning, RefusingStatuses) {
    // The list goes beyond the registered codes: 420, 430, 600 and 999 also count as refusals.
    for (long status : {401L, 403L, 429L, 999L, 430L, 420L, 600L})
        EXPECT_TRUE(IsRefusingStatus(status)) << status;
    // Other client errors are not refusals, and neither is 503: a challenge sent with 503 has to
    // be recognised from its page, as the test of whole answers shows. 1000 is no longer taken for
    // a status of this kind.
    for (long status : {200L, 400L, 404L, 410L, 418L, 451L, 500L, 503L, 1000L})
        EXPECT_FALSE(IsRefusingStatus(status)) << status;
}

TEST(AnswerMeaning, SignalsOfWholeAnswers) {
    // This page raises no signal itself, so in the rows that use it the signal must come from the
    // status, the addresses or the header.
    const std::string plain = Page("Welcome", "<h1>Our shop</h1><p>Prices</p>");
    const std::string cloudflare =
        Page("Just a moment...", "<form id=\"challenge-form\" action=\"/x\"></form><script "
                                 "src=\"/cdn-cgi/challenge-platform/h/g/orchestrate/jsch/v1\">"
                                 "</script>");
    const std::string parkedText = Page("example.net - This domain may be for sale!");
    // The title names the very host it is served from, which is what makes "is for sale" an offer
    // of the domain rather than of goods.
    const std::string parkedHost = Page("shop.example is for sale");
    const std::string parkedScript =
        Page("shop.example", "<script src=\"https://www.sedoparking.com/frmpark/x.js\"></script>");
    // The title is harmless and the offer stands in an <h2>, so a check of titles alone would miss
    // it.
    const std::string parkedHeading = Page("Welcome", "<h2>Buy this domain</h2>");
    const std::string signIn = Page("Sign in", "<form action=\"/session\"><input name=u>"
                                               "<input type=\"password\" name=p></form>");
    // Only the heading says so. The same body is used with 200, with 404 and as a PDF, which shows
    // how much depends on the rest of the answer.
    const std::string notFound = Page("Example", "<h1>Page not found</h1>");
    // Several rows fix which rule wins. A challenge page with 403 is asChallenge, not asRefused. A
    // real 404 gives asNone, as the status already tells the story. A password form on the site's
    // front page is asLoginPage, not asFrontPage. An address that itself speaks of 404 keeps its
    // page from being called dead, and a sign-in page counts only after a redirection within the
    // same site.
    const struct {
        const char* name;
        const char* url;
        const char* finalUrl;
        long status;
        int redirects;
        const char* mitigated;
        // A reference to one of the strings above, which must therefore be declared before the
        // table and live as long as it.
        const std::string& body;
        TAnswerSignal signal;
    } cases[] = {
        {"plain page", "http://a.example/x", "http://a.example/x", 200, 0, "", plain, S::asNone},
        {"403", "http://a.example/x", "http://a.example/x", 403, 0, "", plain, S::asRefused},
        {"401", "http://a.example/x", "http://a.example/x", 401, 0, "", plain, S::asRefused},
        {"999", "http://a.example/x", "http://a.example/x", 999, 0, "", plain, S::asRefused},
        {"429", "http://a.example/x", "http://a.example/x", 429, 0, "", plain, S::asRefused},
        {"403 challenge", "http://a.example/x", "http://a.example/x", 403, 0, "", cloudflare,
         S::asChallenge},
        {"503 challenge", "http://a.example/x", "http://a.example/x", 503, 0, "", cloudflare,
         S::asChallenge},
        {"header challenge", "http://a.example/x", "http://a.example/x", 403, 0, "Challenge", plain,
         S::asChallenge},
        {"plain 503", "http://a.example/x", "http://a.example/x", 503, 0, "", plain, S::asNone},
        {"plain 404", "http://a.example/x", "http://a.example/x", 404, 0, "", notFound, S::asNone},
        {"200 challenge", "http://a.example/x", "http://a.example/x", 200, 0, "", cloudflare,
         S::asChallenge},
        {"parked text", "http://example.net/", "http://example.net/", 200, 0, "", parkedText,
         S::asParked},
        {"parked host", "http://shop.example/", "http://shop.example/", 200, 0, "", parkedHost,
         S::asParked},
        {"parked script", "http://shop.example/a", "http://shop.example/a", 200, 0, "",
         parkedScript, S::asParked},
        {"parked heading", "http://shop.example/", "http://shop.example/", 200, 0, "",
         parkedHeading, S::asParked},
        {"sent to a market", "http://shop.example/a", "https://www.hugedomains.com/domain?d=x", 200,
         1, "", plain, S::asParked},
        {"not found page", "http://a.example/x", "http://a.example/x", 200, 0, "", notFound,
         S::asNotFoundPage},
        {"page about 404", "http://a.example/wiki/HTTP_404", "http://a.example/wiki/HTTP_404", 200,
         0, "", notFound, S::asNone},
        {"sign-in path", "http://a.example/account", "https://a.example/login?next=/account", 200,
         1, "", plain, S::asLoginPage},
        {"sign-in form", "http://a.example/account", "https://www.a.example/", 200, 1, "", signIn,
         S::asLoginPage},
        {"sign-in elsewhere", "http://a.example/account", "https://b.example/login", 200, 1, "",
         plain, S::asNone},
        {"sign-in unasked", "http://a.example/login", "http://a.example/login", 200, 0, "", signIn,
         S::asNone},
        {"front page", "http://a.example/old/page", "https://a.example/", 200, 2, "", plain,
         S::asFrontPage},
        {"other front page", "http://a.example/old/page", "https://b.example/", 200, 1, "", plain,
         S::asFrontPage},
        {"front page bookmarked", "http://a.example/index.html", "https://a.example/", 200, 1, "",
         plain, S::asNone},
        {"not a page", "http://a.example/f.pdf", "http://a.example/", 200, 1, "", plain,
         S::asFrontPage},
    };
    for (const auto& c : cases) {
        TFinalAnswer answer = Answer(c.url, c.finalUrl, c.status, c.redirects, c.body);
        // Only one row sets this, to "Challenge" with a capital. The "403" row has the same status
        // and page and gives asRefused, so the header alone makes the difference, and its case
        // must not matter.
        answer.Mitigated = c.mitigated;
        EXPECT_EQ(MeaningOfAnswer(answer), c.signal) << c.name;
    }
    // A body that is not a page is not read: a PDF whose bytes look like a title says nothing.
    TFinalAnswer pdf = Answer("http://a.example/f.pdf", "http://a.example/f.pdf", 200, 0, notFound);
    // As text/html the same body gives asNotFoundPage in the table above, so the type is the only
    // thing that changes the result.
    pdf.ContentType = "application/pdf";
    EXPECT_EQ(MeaningOfAnswer(pdf), S::asNone);
}

// A soft 404 in any script and charset: the site answers a nonsense address with the same page
// as the bookmark, and the page says "not found" in its own words.
TEST(AnswerMeaning, SoftNotFoundInEveryScriptAndCharset) {
    // The titles are raw bytes in the charset that their row declares, so the phrase can be
    // recognised only after decoding.
    const struct {
        const char* Case;
        std::string Title;
        std::string ContentType;
    } cases[] = {
        {"Latin", "Página no encontrada", "text/html; charset=utf-8"},
        {"Cyrillic, windows-1251",
         "\xd1\xf2\xf0\xe0\xed\xe8\xf6\xe0 \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed\xe0",
         "text/html; charset=windows-1251"},
        {"Greek, ISO-8859-7", "\xc7 \xf3\xe5\xeb\xdf\xe4\xe1 \xe4\xe5\xed \xe2\xf1\xdd\xe8\xe7\xea\xe5",
         "text/html; charset=iso-8859-7"},
        {"CJK, Shift_JIS",
         "\x83\x79\x81\x5b\x83\x57\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
         "text/html; charset=Shift_JIS"},
        {"CJK, EUC-KR",
         "\xc6\xe4\xc0\xcc\xc1\xf6\xb8\xa6 \xc3\xa3\xc0\xbb \xbc\xf6 \xbe\xf8\xbd\xc0\xb4\xcf\xb4\xd9",
         "text/html; charset=euc-kr"},
        {"Arabic", "الصفحة غير موجودة", "text/html; charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // The paragraph is the same in each row and says nothing about a missing page, so the
        // title alone carries the signal.
        const std::string page = Page(c.Title, "<p>Try the search.</p>");
        TFinalAnswer answer = Answer("http://a.example/docs/old", "http://a.example/docs/old",
                                     200, 0, page);
        answer.ContentType = c.ContentType;
        // Missing is not set yet, so this is the verdict on the page's words alone. It is a
        // suspicion that the comparison below either confirms or withdraws.
        EXPECT_EQ(MeaningOfAnswer(answer), S::asNotFoundPage);
        // The signal from the first judgement decides whether the nonsense address needs to be
        // asked for at all.
        EXPECT_TRUE(WantsMissingPageAnswer(S::asNotFoundPage, answer.Url));
        // The order is the address asked, the status, the final address and the page's facts. Both
        // addresses are made with the same number, 7, so this answer came without a redirection.
        // The facts are read with the bookmark's charset, or the two pages would not compare as
        // equal.
        const TMissingPageAnswer same{MissingPageAddress(answer.Url, 7), 200,
                                      MissingPageAddress(answer.Url, 7),
                                      ReadPage(page, c.ContentType)};
        // Missing is a pointer, so the answer it points to must outlive each call to JudgeAnswer.
        answer.Missing = &same;
        const TAnswerOutcome outcome = JudgeAnswer(answer);
        EXPECT_EQ(outcome.Signal, S::asSoftNotFound);
        // Here the signal changes the result: status 200 does not make a confirmed soft 404
        // reachable.
        EXPECT_FALSE(outcome.Reachable);
        // A site that answers nonsense with a real 404: the page exists.
        const TMissingPageAnswer real404{same.Url, 404, same.Url, {}};
        // Only the nonsense answer is swapped. The page still says "not found", but a site that
        // can send a real 404 and did not send one here is believed, so the suspicion is dropped.
        answer.Missing = &real404;
        EXPECT_EQ(JudgeAnswer(answer).Signal, S::asNone);
        EXPECT_TRUE(JudgeAnswer(answer).Reachable);
    }
}

// What the comparison changes, and what it leaves: a rule that does not rest on the page's words
// stands; one page for every path with no dead page's signal says nothing.
TEST(AnswerMeaning, ComparisonWithTheMissingPage) {
    const std::string notFound = Page("Page not found");
    // Stands for a site that sends one empty frame for every path and fills it by script. Equal
    // pages prove nothing there, so the row expects asNone rather than a soft 404.
    const std::string shell = Page("App", "<div id=root></div>");
    const std::string url = "http://a.example/x/y";
    // The facts are left empty, as the status alone settles what this answer means.
    const TMissingPageAnswer real404{"http://a.example/x/mwzz", 404, "http://a.example/x/mwzz", {}};
    const TMissingPageAnswer sameShell{"http://a.example/x/mwzz", 200, "http://a.example/x/mwzz",
                                       ReadPage(shell)};
    // The nonsense address was redirected to the front page. When the bookmark ends there as well,
    // the site treats it like any unknown path, which turns asFrontPage into asSoftNotFound.
    const TMissingPageAnswer toFront{"http://a.example/x/mwzz", 200, "http://a.example/",
                                     ReadPage(Page("Home"))};
    // Status 0 and an empty final address stand for a request that got no answer. Nothing can be
    // compared, so the first signal has to stay.
    const TMissingPageAnswer failed{"http://a.example/x/mwzz", 0, "", {}};
    // The last two rows keep asNotFoundPage because neither a failed request nor a different page
    // confirms or refutes it. The rows with a real 404 keep asFrontPage and asParked, as those do
    // not rest on "not found" words.
    const struct {
        const char* Case;
        std::string FinalUrl;
        int Redirects;
        std::string Body;
        const TMissingPageAnswer* Missing;
        S Signal;
    } cases[] = {
        {"shell for every path", url, 0, shell, &sameShell, S::asNone},
        {"sent to the front page, nonsense too", "http://a.example/", 1, Page("Home"), &toFront,
         S::asSoftNotFound},
        {"sent to the front page, nonsense 404", "http://a.example/", 1, Page("Home"), &real404,
         S::asFrontPage},
        {"parked, nonsense 404", url, 0, Page("a.example is for sale"), &real404, S::asParked},
        {"nonsense failed", url, 0, notFound, &failed, S::asNotFoundPage},
        {"nonsense another page", url, 0, notFound, &sameShell, S::asNotFoundPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TFinalAnswer answer = Answer(url, c.FinalUrl, 200, c.Redirects, c.Body);
        answer.Missing = c.Missing;
        EXPECT_EQ(JudgeAnswer(answer).Signal, c.Signal);
    }
    // Never asked for a front page alone, nor for a page with nothing to compare.
    EXPECT_FALSE(WantsMissingPageAnswer(S::asNotFoundPage, "http://a.example/"));
    // An index file counts as the front page here too, as it does for redirections.
    EXPECT_FALSE(WantsMissingPageAnswer(S::asNotFoundPage, "http://a.example/index.html"));
    EXPECT_FALSE(WantsMissingPageAnswer(S::asNone, url));
    EXPECT_FALSE(WantsMissingPageAnswer(S::asLoginPage, url));
    // A placeholder signal also calls for the comparison, unlike a plain page or a sign-in page.
    EXPECT_TRUE(WantsMissingPageAnswer(S::asPlaceholder, url));
}

TEST(AnswerMeaning, MissingPageAddressKeepsTheShape) {
    // Scheme, host, port and folders stay, so that the same part of the site answers. Only the
    // last segment is replaced, by one that starts with "mw" and keeps the extension. The query
    // and fragment are dropped, or the result could not end in ".html".
    const std::string a = MissingPageAddress("https://a.example:8443/blog/2019/post.html?x=1#f", 1);
    EXPECT_TRUE(a.starts_with("https://a.example:8443/blog/2019/mw")) << a;
    EXPECT_TRUE(a.ends_with(".html")) << a;
    EXPECT_NE(a, MissingPageAddress("https://a.example:8443/blog/2019/post.html", 2));
    // Without a slash at the end, "docs" is the last segment and not a folder, so it is replaced
    // and the new name stands directly under the host.
    EXPECT_TRUE(MissingPageAddress("http://a.example/docs", 1).starts_with("http://a.example/mw"));
    // An empty string is the sign that no address could be made, so a caller has to check for it
    // before asking.
    EXPECT_EQ(MissingPageAddress("not an address", 1), "");
    EXPECT_EQ(SiteKeyOf("HTTP://WWW.Example.ORG/a"), "http://www.example.org:80");
    // User name and password are left out of the key, and a port given in the address is kept.
    EXPECT_EQ(SiteKeyOf("https://u:p@example.org:8443/"), "https://example.org:8443");
}

TEST(AnswerMeaning, SamePageOnceThePathWordsAreOut) {
    // Many error pages repeat the address that was asked for, so two copies of one page differ in
    // that word. Here "install-guide" and "mwq81z" are the only difference and have to be taken
    // out before the texts are compared.
    const TPageFacts echo1 = ReadPage(Page("Oops", "<p>The page /docs/install-guide was not found "
                                                   "on this server. Request 1234.</p>"));
    const TPageFacts echo2 = ReadPage(Page("Oops", "<p>The page /docs/mwq81z was not found on "
                                                   "this server. Request 1234.</p>"));
    // The title is the same as that of the error pages, so only the text can tell this real page
    // apart.
    const TPageFacts other = ReadPage(Page("Oops", "<p>Install guide: step one, step two, step "
                                                   "three.</p>"));
    const std::string a = "http://s.example/docs/install-guide";
    const std::string b = "http://s.example/docs/mwq81z";
    // Each page is given as the address asked, the final address and the facts. Both addresses are
    // needed: the words to leave out come from the path, and equal final addresses settle the
    // question without looking at the text.
    EXPECT_TRUE(IsSamePage(a, a, echo1, b, b, echo2));
    EXPECT_FALSE(IsSamePage(a, a, other, b, b, echo2));
    EXPECT_FALSE(IsSamePage(a, a, ReadPage(Page("Other")), b, b, echo2));
    // The same final address is the same page, whatever it shows.
    EXPECT_TRUE(IsSamePage(a, "http://s.example/", other, b, "http://s.example/", echo2));
}

// The words of placeholders, beside live pages that use them too.
TEST(AnswerMeaning, PlaceholderWords) {
    // Title and headings both count, but the words must make up the message and not merely occur
    // in it. "It works!" is a server's default page, while "It works! Our new office is open" is
    // news, and a heading about suspended accounts is help text.
    const struct {
        const char* Html;
        bool Placeholder;
    } cases[] = {
        {"<title>This domain has expired</title>", true},
        {"<title>example.org</title><h1>This domain name has expired</h1>", true},
        {"<title>Notice</title><h2>The domain is pending deletion</h2>", true},
        {"<title>Account Suspended</title>", true},
        {"<title>Error</title><h1>This Account has been suspended.</h1>", true},
        {"<title>Welcome to nginx!</title>", true},
        {"<title>Apache2 Ubuntu Default Page: It works</title>", true},
        {"<title>It works!</title>", true},
        {"<title>IIS Windows Server</title>", true},
        {"<title>Search results</title><h1>We can’t find this site</h1>", true},
        // Live pages that speak of the same things.
        {"<title>Why your domain has expired and how to renew it</title>", false},
        {"<title>Renew an expired domain | Registrar help</title>", false},
        {"<title>How to set up nginx on Debian</title><h1>Welcome</h1>", false},
        {"<title>It works! Our new office is open</title>", false},
        {"<title>Suspended animation - a novel</title>", false},
        {"<title>Account settings</title><h2>Suspended accounts and appeals</h2>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlaceholderPage(ReadPage(c.Html)), c.Placeholder) << c.Html;
}

TEST(AnswerMeaning, RefreshValues) {
    // Read says whether a value is usable at all; Delay and Target matter only when it is true. A
    // delay without a target, such as "5", is not read, as it leads to no other address. The
    // "url=" may be missing, a comma may stand for the semicolon, and quotes let a target hold a
    // space.
    const struct {
        const char* Content;
        bool Read;
        double Delay;
        const char* Target;
    } cases[] = {
        {"0; url=/next", true, 0, "/next"},
        {"5;URL='https://example.org/'", true, 5, "https://example.org/"},
        {" 2 , url = \"a b\" ", true, 2, "a b"},
        {"0;/bare", true, 0, "/bare"},
        {"1.5; url=x", true, 1, "x"},
        {"99999999999999999999; url=x", true, 1e9, "x"},
        {"5", false, 0, ""},
        {"", false, 0, ""},
        {"soon; url=x", false, 0, ""},
        {"0; url=", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Content);
        const auto refresh = ReadRefresh(c.Content);
        // ASSERT_EQ leaves the whole test at the first row that fails, so later rows are not
        // checked in that run.
        ASSERT_EQ(refresh.has_value(), c.Read);
        if (refresh) {
            // The fraction is dropped, so "1.5" gives 1, and a number too long for any real delay
            // is held at 1e9 instead of overflowing.
            EXPECT_EQ(refresh->Delay, c.Delay);
            EXPECT_EQ(refresh->Target, c.Target);
        }
    }
    // A target longer than can be kept is none: a cut one would be another address.
    EXPECT_FALSE(ReadRefresh("0; url=/" + std::string(10 * 1024, 'x'), 4096).has_value());
    // Only the head's <meta> counts.
    EXPECT_EQ(ReadPage("<head><meta http-equiv=REFRESH content='0;url=/a'></head>").Refresh,
              "0;url=/a");
    // The same tag in the body gives an empty value, so text that visitors can put into a page's
    // body does not count as a redirection.
    EXPECT_EQ(ReadPage("<body><meta http-equiv=refresh content='0;url=/a'></body>").Refresh, "");
}

// The rules that the signals are built of, each on its own.
TEST(AnswerMeaning, RuleParts) {
    const auto page = [](const std::string& Html) { return ReadPage(Html); };
    EXPECT_TRUE(OffersDomainForSale(page("<title>Buy this domain</title>"), "x.example"));
    EXPECT_TRUE(OffersDomainForSale(page("<h1>shop.example is for sale</h1>"), "www.shop.example"));
    // The address of the script is enough here: the page has neither a title nor a heading.
    EXPECT_TRUE(OffersDomainForSale(
        page("<script src='https://www.sedoparking.com/frmpark/x.js'></script>"), "x.example"));
    // "Cars" is only the first part of cars.example. The words "for sale" need the full host name
    // beside them, or any shop could look parked.
    EXPECT_FALSE(OffersDomainForSale(page("<title>Cars for sale</title>"), "cars.example"));
    // The title does name the host in full, but a numeric address is not a domain that could be
    // sold.
    EXPECT_FALSE(OffersDomainForSale(page("<title>10.0.0.1 for sale</title>"), "10.0.0.1"));

    EXPECT_TRUE(IsChallengePage(page("<title>Just a moment...</title>"), false));
    // The second argument makes the rule stricter: when it is true, the familiar title no longer
    // suffices and challenge markup has to be present, as in the next check.
    EXPECT_FALSE(IsChallengePage(page("<title>Just a moment...</title>"), true));
    EXPECT_TRUE(IsChallengePage(page("<title>Just a moment...</title><form "
                                     "id=challenge-form></form>"),
                                true));
    EXPECT_TRUE(IsChallengePage(page("<div class='g-recaptcha'></div>"), false));
    EXPECT_FALSE(IsChallengePage(page("<title>Just a moment with us</title>x"), true));

    // The match ignores case and an extension such as ".aspx", and the sign-in word need not be
    // the first segment.
    for (const char* path : {"/login", "/account/SignIn.aspx", "/oauth2/authorize", "/sso"})
        EXPECT_TRUE(IsSignInPath(path)) << path;
    // A sign-in word must fill its segment: "/loginx" and "/authors" only begin like one, and
    // "/blog/login-tips-article" is an article about the subject.
    for (const char* path : {"/blog/login-tips-article", "/", "/loginx", "/authors"})
        EXPECT_FALSE(IsSignInPath(path)) << path;

    EXPECT_TRUE(IsSameSite("http://www.a.example/x", "https://a.example/"));
    // Two different subdomains of a.example are one site, so a shop that sends its visitors to a
    // separate login host stays on its own site.
    EXPECT_TRUE(IsSameSite("http://shop.a.example/", "http://login.a.example/"));
    EXPECT_FALSE(IsSameSite("http://a.example/", "http://b.example/"));
    // Numeric hosts have no parent domain to share, so different numbers are different sites.
    EXPECT_FALSE(IsSameSite("http://10.0.0.1/", "http://10.0.0.2/"));
    // An address that cannot be read belongs to no site, so the answer is false and not an error.
    EXPECT_FALSE(IsSameSite("not an address", "http://a.example/"));
}

} // namespace
