#include "checker/PageReading.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <gumbo.h>
#include <memory>

namespace {

// ---- the nesting scan

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Contains(std::initializer_list<std::string_view> Names, std::string_view Name) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

// Elements that never hold others.
bool IsVoidElement(std::string_view Name) {
    return Contains({"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link",
                     "meta", "param", "source", "track", "wbr"},
                    Name);
}

// Elements whose content is text up to their own end tag.
bool IsRawTextElement(std::string_view Name) {
    return Contains({"script", "style", "textarea", "title", "xmp", "noembed", "noframes"}, Name);
}

// Raw-text elements whose content is code, never read.
bool IsCodeElement(std::string_view Name) {
    return Contains({"script", "style", "xmp", "noembed", "noframes"}, Name);
}

// Inline pictures and formulas: nothing the reader needs, and the parser's handling of what
// they hold trips assertions of its own on hostile pages.
bool IsForeignElement(std::string_view Name) {
    return Name == "svg" || Name == "math";
}

// Elements that a new one of their kind ends when the page leaves out the end tag.
bool IsImplicitlyEnded(std::string_view Name) {
    return Contains({"p", "li", "dt", "dd", "option", "optgroup", "tr", "td", "th"}, Name);
}

// The lower-cased tag name starting at At (the letter after "<" or "</"), at most 32 bytes.
std::string TagName(std::string_view Html, std::size_t At) {
    std::string name;
    while (At < Html.size() && name.size() < 32 &&
           (IsAsciiLetter(Html[At]) || std::isdigit(static_cast<unsigned char>(Html[At])) ||
            Html[At] == '-'))
        name.push_back(AsciiLower(Html[At++]));
    return name;
}

// Where "</Name" starts at or after From, letter case ignored; npos when nowhere.
std::size_t FindEndTag(std::string_view Html, std::string_view Name, std::size_t From) {
    for (std::size_t at = Html.find("</", From); at != std::string_view::npos;
         at = Html.find("</", at + 2)) {
        if (TagName(Html, at + 2) == Name)
            return at;
    }
    return std::string_view::npos;
}

// Takes elements from the top of Open down to the last one named Name, if there is one.
void CloseUpTo(std::vector<std::string>& Open, std::string_view Name) {
    const auto it = std::find(Open.rbegin(), Open.rend(), Name);
    if (it != Open.rend())
        Open.erase(std::next(it).base(), Open.end());
}

// ---- reading the parsed tree

struct TOutputDeleter {
    void operator()(GumboOutput* Output) const {
        gumbo_destroy_output(&kGumboDefaultOptions, Output);
    }
};

const char* Attribute(const GumboElement& Element, const char* Name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&Element.attributes, Name);
    return attribute && attribute->value ? attribute->value : "";
}

// The text below Node, blanks run together, cut to kMaxPageText bytes on a character boundary.
// The walk keeps its own stack: a page decides the depth.
std::string TextBelow(const GumboNode* Node) {
    std::string raw;
    std::vector<const GumboNode*> stack{Node};
    while (!stack.empty() && raw.size() < 4 * kMaxPageText) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
            node->type == GUMBO_NODE_CDATA) {
            raw.append(node->v.text.text ? node->v.text.text : "").push_back(' ');
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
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

void KeepAddress(std::vector<std::string>& Into, const char* Address) {
    if (*Address && Into.size() < kMaxPageSources)
        Into.emplace_back(std::string_view(Address).substr(0, 2048));
}

void ReadElement(const GumboNode* Node, TPageFacts& Facts) {
    const GumboElement& element = Node->v.element;
    switch (element.tag) {
    case GUMBO_TAG_TITLE:
        if (Facts.Title.empty())
            Facts.Title = TextBelow(Node);
        break;
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
        if (Facts.Headings.size() < 8) {
            Facts.Headings.push_back(TextBelow(Node));
            if (element.tag == GUMBO_TAG_H1 && Facts.Heading.empty())
                Facts.Heading = Facts.Headings.back();
        }
        break;
    case GUMBO_TAG_INPUT:
        if (FoldedText(Attribute(element, "type")) == "password")
            Facts.PasswordField = true;
        break;
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAME:
        KeepAddress(Facts.Sources, Attribute(element, "src"));
        break;
    case GUMBO_TAG_FORM:
        KeepAddress(Facts.FormActions, Attribute(element, "action"));
        break;
    default:
        break;
    }
    if (IsChallengeId(Attribute(element, "id")) || HasChallengeClass(Attribute(element, "class")))
        Facts.ChallengeMarkup = true;
}

} // namespace

std::string ReducedPage(std::string_view Html, int MaxDepth) {
    Html = Html.substr(0, kMaxPageBytes);
    std::string out;
    out.reserve(Html.size());
    std::vector<std::string> open;
    std::size_t run = 0; // bytes of the current text run given so far
    const auto text = [&](std::string_view Text) {
        std::size_t take = std::min(Text.size(), kMaxTextRun - std::min(run, kMaxTextRun));
        // Back to the first byte of the character the cut falls in.
        while (take < Text.size() && take > 0 &&
               (static_cast<unsigned char>(Text[take]) & 0xC0) == 0x80)
            --take;
        out.append(Text.substr(0, take));
        run += Text.size();
    };
    const auto tag = [&](std::size_t From, std::size_t To) {
        out.append(Html.substr(From, To - From));
        run = 0;
    };
    std::size_t at = 0;
    while (at < Html.size()) {
        const std::size_t lt = Html.find('<', at);
        text(Html.substr(at, lt == std::string_view::npos ? std::string_view::npos : lt - at));
        if (lt == std::string_view::npos)
            break;
        at = lt;
        const std::string_view rest = Html.substr(at);
        const auto tagEnd = [&](std::size_t From) {
            const auto end = Html.find('>', From);
            return end == std::string_view::npos ? Html.size() : end + 1;
        };
        if (rest.starts_with("<!--")) {
            const auto end = Html.find("-->", at + 4);
            at = end == std::string_view::npos ? Html.size() : end + 3;
        } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
            const std::size_t end = tagEnd(at);
            tag(at, end);
            at = end;
        } else if (rest.starts_with("</")) {
            CloseUpTo(open, TagName(Html, at + 2));
            const std::size_t end = tagEnd(at);
            tag(at, end);
            at = end;
        } else if (rest.size() > 1 && IsAsciiLetter(rest[1])) {
            const std::string name = TagName(Html, at + 1);
            const std::size_t end = tagEnd(at);
            const bool selfClosing = Html[end - 1] == '>' && end >= 2 && Html[end - 2] == '/';
            if (IsForeignElement(name)) {
                // Left out with all it holds, up to its first end tag.
                const auto close =
                    selfClosing ? std::string_view::npos : FindEndTag(Html, name, end);
                at = selfClosing                       ? end
                     : close == std::string_view::npos ? Html.size()
                                                       : tagEnd(close);
                continue;
            }
            if (IsImplicitlyEnded(name))
                CloseUpTo(open, name);
            if (!IsVoidElement(name) && !selfClosing) {
                if (static_cast<int>(open.size()) >= MaxDepth)
                    return out;
                open.push_back(name);
            }
            tag(at, end);
            at = end;
            if (IsRawTextElement(name) && !selfClosing) {
                const auto close = FindEndTag(Html, name, at);
                const std::size_t stop = close == std::string_view::npos ? Html.size() : close;
                // A title or a text area is text the reader may need; code is not.
                if (!IsCodeElement(name))
                    text(Html.substr(at, stop - at));
                at = stop;
            }
        } else {
            text("<");
            ++at;
        }
    }
    return out;
}

std::string FoldedText(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()))
        .toCaseFolded()
        .simplified()
        .toUtf8()
        .toStdString();
}

TPageFacts ReadPage(std::string_view Html) {
    TPageFacts facts;
    const std::string part = ReducedPage(Html);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // the errors of a hostile page would only take memory
    std::unique_ptr<GumboOutput, TOutputDeleter> output(
        gumbo_parse_with_options(&options, part.data(), part.size()));
    if (!output || !output->root)
        return facts;
    std::vector<const GumboNode*> stack{output->root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
            continue;
        ReadElement(node, facts);
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
    }
    return facts;
}
