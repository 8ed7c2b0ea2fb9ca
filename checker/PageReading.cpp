/*
 * Turns the first bytes of an HTML page into a TPageFacts. ReadPage cuts and decodes the bytes,
 * then ReadHtml drives a TPageFactsReader through its Started, Text and Ended callbacks. One title
 * or heading is gathered at a time: Started opens the capture, Text fills a buffer, and the
 * matching Ended stores it. ReadRefresh stands apart and parses the text of a refresh instruction,
 * wherever the caller found it.
 */
#include "checker/PageReading.h"

#include "core/HtmlReading.h"
#include "core/TextCharsets.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <string_view>
#include <vector>

namespace {

bool Contains(std::initializer_list<std::string_view> Names, std::string_view Name) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

// Text gathered for a title or a heading, blanks run together, cut to kMaxPageText bytes on a
// character boundary.
std::string PageText(const std::string& Raw, std::size_t Limit = kMaxPageText) {
    QByteArray text =
        QString::fromUtf8(Raw.data(), static_cast<qsizetype>(Raw.size())).simplified().toUtf8();
    if (static_cast<std::size_t>(text.size()) > Limit) {
        qsizetype cut = static_cast<qsizetype>(Limit);
        // text[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte, the
        // cut would split a character, so it moves back: a two-byte character at offsets 1023 and
        // 1024 moves a cut at 1024 to 1023 and is dropped whole.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.truncate(cut);
    }
    return text.toStdString();
}

// True when a class attribute holds one of the names of a challenge or captcha box.
bool HasChallengeClass(std::string_view Classes) {
    std::size_t at = 0;
    while (at < Classes.size()) {
        // The last name has no blank after it, so npos is brought down to the size. Two blanks in
        // a row give an empty name, which matches nothing.
        const auto end = std::min(Classes.find_first_of(" \t\n\f\r", at), Classes.size());
        if (Contains({"cf-turnstile", "g-recaptcha", "h-captcha", "cf-challenge"},
                     Classes.substr(at, end - at)))
            return true;
        at = end + 1;
    }
    return false;
}

bool IsChallengeId(std::string_view Id) {
    return Contains({"challenge-form", "challenge-running", "challenge-stage",
                     "cf-challenge-running", "px-captcha"},
                    Id);
}

void KeepAddress(std::vector<std::string>& Into, std::string_view Address) {
    if (!Address.empty() && Into.size() < kMaxPageSources)
        Into.emplace_back(Address.substr(0, 2048));
}

// Gathers the facts as the parser reads. Inline pictures and formulas (their titles and texts)
// are not the page's.
class TPageFactsReader : public THtmlReader {
public:
    TPageFacts Facts;

    bool Started(std::string_view Name, const THtmlAttributes& Attributes) override {
        if (Name == "svg" || Name == "math")
            ++FForeignDepth;
        if (FForeignDepth > 0)
            return true;
        // A nested element of the captured name must not end the capture early, so it is counted.
        // A different heading inside the captured one starts no capture of its own; its text joins
        // the outer one.
        if (FCapture && FCapture == Name)
            ++FCaptureDepth;
        else if (!FCapture && ((Name == "title" && !FTitleRead) ||
                               ((Name == "h1" || Name == "h2" || Name == "h3") &&
                                Facts.Headings.size() < kMaxHeadings)))
            Capture(Name);
        else if (Name == "input" && FoldedText(Attributes.Value("type")) == "password")
            Facts.PasswordField = true;
        else if (Name == "script" || Name == "iframe" || Name == "frame")
            KeepAddress(Facts.Sources, Attributes.Value("src"));
        else if (Name == "form")
            KeepAddress(Facts.FormActions, Attributes.Value("action"));
        else if (Name == "body")
            FInBody = true;
        else if (Name == "meta" && !FInBody && Facts.Refresh.empty() &&
                 FoldedText(Attributes.Value("http-equiv")) == "refresh")
            Facts.Refresh = Attributes.Value("content").substr(0, 2 * 4096);
        if (IsChallengeId(Attributes.Value("id")) || HasChallengeClass(Attributes.Value("class")))
            Facts.ChallengeMarkup = true;
        return true;
    }

    bool Ended(std::string_view Name) override {
        // Inside a picture or formula just the nesting is tracked, so the end of an svg's own
        // title cannot close a capture of the page.
        if (FForeignDepth > 0) {
            if (Name == "svg" || Name == "math")
                --FForeignDepth;
            return true;
        }
        // The depth goes down only when the name matches, so this order of tests matters.
        if (FCapture && FCapture == Name && --FCaptureDepth == 0)
            Captured();
        return true;
    }

    bool Text(std::string_view Text) override {
        // Raw text may hold long runs of blanks, so four times the final limit is gathered before
        // PageText shrinks and cuts it.
        if (FCapture && FForeignDepth == 0 && FText.size() < 4 * kMaxPageText)
            FText.append(Text.substr(0, 4 * kMaxPageText - FText.size()));
        // The added space keeps words of neighbouring elements apart. It can take the size one
        // byte past the limit; the size test then stops further appends before the subtraction
        // could wrap, and ReadPage makes the final cut.
        if (FInBody && Facts.Text.size() < kMaxPageWords)
            Facts.Text.append(Text.substr(0, kMaxPageWords - Facts.Text.size())).append(" ");
        return true;
    }

private:
    // Empty headings count too, and an h1 after the eighth heading is not considered for Heading.
    static constexpr std::size_t kMaxHeadings = 8;

    void Capture(std::string_view Name) {
        // Points at a literal, not into Name, so the pointer stays good in later callbacks.
        FCapture = Name == "title" ? "title" : Name == "h1" ? "h1" : Name == "h2" ? "h2" : "h3";
        FCaptureDepth = 1;
        FText.clear();
    }

    void Captured() {
        const std::string_view name = FCapture;
        FCapture = nullptr;
        if (name == "title") {
            Facts.Title = PageText(FText);
            FTitleRead = !Facts.Title.empty(); // an empty title leaves room for the next
            return;
        }
        Facts.Headings.push_back(PageText(FText));
        if (name == "h1" && Facts.Heading.empty())
            Facts.Heading = Facts.Headings.back();
    }

    int FForeignDepth = 0;        // svg and math elements open
    const char* FCapture = nullptr; // the element whose text is gathered, if any
    int FCaptureDepth = 0;        // how many of that name stand open
    std::string FText;
    bool FTitleRead = false;
    bool FInBody = false;
};

} // namespace

std::string FoldedText(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()))
        .toCaseFolded()
        .simplified()
        .toUtf8()
        .toStdString();
}

TPageFacts ReadPage(std::string_view Html, std::string_view ContentType) {
    const std::string text =
        PageAsUtf8(Html.substr(0, kMaxPageBytes), CharsetParameter(ContentType));
    TPageFactsReader reader;
    ReadHtml(text, reader);
    reader.Facts.Text = PageText(reader.Facts.Text, kMaxPageWords);
    // A member is not moved implicitly on return; without std::move all the strings would be
    // copied.
    return std::move(reader.Facts);
}

// Content is eaten from the front. "5;URL='/next'" gives delay 5, then loses the semicolon, the
// "URL=" and the quotes, leaving "/next".
std::optional<TRefresh> ReadRefresh(std::string_view Content, std::size_t MaxTarget) {
    const auto blank = [](char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f'; };
    const auto skipBlanks = [&] {
        while (!Content.empty() && blank(Content.front()))
            Content.remove_prefix(1);
    };
    skipBlanks();
    // The delay: digits, perhaps with a fraction, as browsers read it.
    std::size_t digits = 0;
    double delay = 0;
    while (digits < Content.size() && Content[digits] >= '0' && Content[digits] <= '9') {
        if (digits < 9)
            delay = delay * 10 + (Content[digits] - '0');
        ++digits;
    }
    if (digits == 0 && (Content.empty() || Content.front() != '.'))
        return std::nullopt;
    // From nine digits on the number is no longer added up and a huge delay stands in for it, so a
    // long run of digits cannot overflow.
    if (digits >= 9)
        delay = 1e9;
    Content.remove_prefix(digits);
    // The fraction is skipped, not rounded: "2.9" counts as 2, and ".5" as 0.
    while (!Content.empty() && (Content.front() == '.' || (Content.front() >= '0' && Content.front() <= '9')))
        Content.remove_prefix(1);
    skipBlanks();
    if (!Content.empty() && (Content.front() == ';' || Content.front() == ','))
        Content.remove_prefix(1);
    skipBlanks();
    // "url=" may be left out.
    if (Content.size() >= 3 && FoldedText(Content.substr(0, 3)) == "url") {
        // Works on a copy, so that a target which merely begins with these letters, as in
        // "0;urls/a", stays whole when no equals sign follows.
        std::string_view rest = Content.substr(3);
        while (!rest.empty() && blank(rest.front()))
            rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '=') {
            rest.remove_prefix(1);
            while (!rest.empty() && blank(rest.front()))
                rest.remove_prefix(1);
            Content = rest;
        }
    }
    if (!Content.empty() && (Content.front() == '\'' || Content.front() == '"')) {
        const char quote = Content.front();
        Content.remove_prefix(1);
        // Text after the closing quote is dropped; with no closing quote, find gives npos and the
        // rest is kept.
        Content = Content.substr(0, Content.find(quote));
    }
    while (!Content.empty() && blank(Content.back()))
        Content.remove_suffix(1);
    // "5" or "5;" ends here with no target. ReadPage's reader keeps up to 8192 bytes of the
    // content, twice the default MaxTarget, so an overlong address normally still shows as too
    // long.
    if (Content.empty() || Content.size() > MaxTarget)
        return std::nullopt;
    return TRefresh{delay, std::string(Content)};
}
