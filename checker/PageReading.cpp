#include "checker/PageReading.h"

#include "core/HtmlDocument.h"
#include "core/TextCharsets.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <vector>

namespace {

// The most the tree of one page may take: far more than 64 KB of any markup needs.
constexpr std::size_t kMaxPageTree = 32u << 20;

bool Contains(std::initializer_list<std::string_view> Names, std::string_view Name) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

std::string_view NameOf(const xmlNode* Element) {
    return reinterpret_cast<const char*>(Element->name);
}

// The text below Node, blanks run together, cut to kMaxPageText bytes on a character boundary.
std::string PageText(const xmlNode* Node) {
    const std::string raw = TextBelow(Node, 4 * kMaxPageText);
    QByteArray text =
        QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())).simplified().toUtf8();
    if (static_cast<std::size_t>(text.size()) > kMaxPageText) {
        qsizetype cut = static_cast<qsizetype>(kMaxPageText);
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

void KeepAddress(std::vector<std::string>& Into, const std::string& Address) {
    if (!Address.empty() && Into.size() < kMaxPageSources)
        Into.emplace_back(std::string_view(Address).substr(0, 2048));
}

void ReadElement(const xmlNode* Element, TPageFacts& Facts) {
    const std::string_view name = NameOf(Element);
    if (name == "title") {
        if (Facts.Title.empty())
            Facts.Title = PageText(Element);
    } else if (name == "h1" || name == "h2" || name == "h3") {
        if (Facts.Headings.size() < 8) {
            Facts.Headings.push_back(PageText(Element));
            if (name == "h1" && Facts.Heading.empty())
                Facts.Heading = Facts.Headings.back();
        }
    } else if (name == "input") {
        if (FoldedText(AttributeOf(Element, "type")) == "password")
            Facts.PasswordField = true;
    } else if (name == "script" || name == "iframe" || name == "frame") {
        KeepAddress(Facts.Sources, AttributeOf(Element, "src"));
    } else if (name == "form") {
        KeepAddress(Facts.FormActions, AttributeOf(Element, "action"));
    }
    if (IsChallengeId(AttributeOf(Element, "id")) ||
        HasChallengeClass(AttributeOf(Element, "class")))
        Facts.ChallengeMarkup = true;
}

} // namespace

std::string FoldedText(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()))
        .toCaseFolded()
        .simplified()
        .toUtf8()
        .toStdString();
}

TPageFacts ReadPage(std::string_view Html, std::string_view ContentType) {
    TPageFacts facts;
    const std::string text =
        HtmlAsUtf8(Html.substr(0, kMaxPageBytes), CharsetParameter(ContentType));
    const THtmlDocument document(text, kMaxPageTree);
    if (!document.Document())
        return facts;
    // The walk keeps its own stack: a page decides the depth. Inline pictures and formulas
    // (their titles and texts) are not the page's.
    std::vector<const xmlNode*> stack{document.Document()};
    while (!stack.empty()) {
        const xmlNode* node = stack.back();
        stack.pop_back();
        if (node->type == XML_ELEMENT_NODE) {
            if (NameOf(node) == "svg" || NameOf(node) == "math")
                continue;
            ReadElement(node, facts);
        } else if (node->type != XML_HTML_DOCUMENT_NODE && node->type != XML_DOCUMENT_NODE) {
            continue;
        }
        const std::size_t first = stack.size();
        for (const xmlNode* child = node->children; child; child = child->next)
            stack.push_back(child);
        std::reverse(stack.begin() + static_cast<long>(first), stack.end());
    }
    return facts;
}
