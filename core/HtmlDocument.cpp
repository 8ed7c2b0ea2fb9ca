/*
 * Builds a libxml2 tree from HTML while holding its growth in check, and reads names, attributes
 * and text back out of such a tree. The constructor puts its own start-tag and text handlers in
 * front of the tree builder's. They charge an estimated size to a budget and pass the event on
 * only if it fits; otherwise they halt the parser and note why. They find that state through the
 * parser context, so it has to live as long as the parse does.
 */
#include "core/HtmlDocument.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// The parser's messages (recovered errors of hostile pages) are of no use to anyone and would
// only fill the terminal.
void Silently(void*, const char*, ...) {}
void SilentlyStructured(void*, xmlErrorPtr) {}

constexpr int kParseOptions =
    HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;

// What one parse keeps beside the parser: the tree's estimated size against its budget, and the
// stop request, looked at every so many elements.
struct TParseWatch {
    // The tree builder's own handlers, kept so that the wrappers can pass events on to them.
    startElementSAXFunc StartElement = nullptr;
    charactersSAXFunc Characters = nullptr;
    std::size_t Budget = 0;
    std::size_t Used = 0;
    std::stop_token Stop;
    unsigned Elements = 0;
    THtmlParse Outcome = THtmlParse::Whole;
};

TParseWatch& WatchOf(void* Context) {
    return *static_cast<TParseWatch*>(static_cast<htmlParserCtxtPtr>(Context)->_private);
}

void Halt(void* Context, THtmlParse Why) {
    WatchOf(Context).Outcome = Why;
    xmlStopParser(static_cast<htmlParserCtxtPtr>(Context));
}

// Takes Bytes of the budget; false (and the parse halted) when they do not fit.
bool Take(void* Context, std::size_t Bytes) {
    TParseWatch& watch = WatchOf(Context);
    // A refused charge stays counted, so once the budget is passed later charges fail as well; a
    // total equal to the budget still fits.
    watch.Used += Bytes;
    if (watch.Used <= watch.Budget)
        return true;
    Halt(Context, THtmlParse::OverBudget);
    return false;
}

void StartElement(void* Context, const xmlChar* Name, const xmlChar** Attributes) {
    TParseWatch& watch = WatchOf(Context);
    if (++watch.Elements % 1024 == 0 && watch.Stop.stop_requested())
        return Halt(Context, THtmlParse::Stopped);
    std::size_t bytes = sizeof(xmlNode) + std::strlen(reinterpret_cast<const char*>(Name)) + 1;
    // Names and values alternate in the list, so a string is charged half an attribute node and
    // half a text node; a name with its value makes one of both.
    for (const xmlChar** attribute = Attributes; attribute && *attribute; ++attribute)
        bytes += sizeof(xmlAttr) / 2 + sizeof(xmlNode) / 2 +
                 std::strlen(reinterpret_cast<const char*>(*attribute)) + 1;
    // Charged before the node exists, so an element that does not fit is not built.
    if (!Take(Context, bytes))
        return;
    watch.StartElement(Context, Name, Attributes);
    // The tree builder halts the parser at its depth limit.
    if (static_cast<htmlParserCtxtPtr>(Context)->instate == XML_PARSER_EOF &&
        watch.Outcome == THtmlParse::Whole)
        watch.Outcome = THtmlParse::TooDeep;
}

// libxml2 joins adjacent runs into one text node, so a run is charged a quarter of a node plus its
// bytes: with a 120-byte xmlNode, 100 bytes cost 130.
void Characters(void* Context, const xmlChar* Text, int Length) {
    if (Take(Context, sizeof(xmlNode) / 4 + static_cast<std::size_t>(Length)))
        WatchOf(Context).Characters(Context, Text, Length);
}

} // namespace

void PrepareHtmlParser() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The first pair is this thread's; the second, every thread's made later.
        xmlSetGenericErrorFunc(nullptr, Silently);
        xmlSetStructuredErrorFunc(nullptr, SilentlyStructured);
        xmlThrDefSetGenericErrorFunc(nullptr, Silently);
        xmlThrDefSetStructuredErrorFunc(nullptr, SilentlyStructured);
    });
}

THtmlDocument::THtmlDocument(std::string_view Utf8, std::size_t MemoryBudget,
                             std::stop_token Stop) {
    PrepareHtmlParser();
    // The parser takes the length as an int; a longer text is turned down unread, with no tree.
    if (Utf8.size() > static_cast<std::size_t>(INT_MAX)) {
        FOutcome = THtmlParse::OverBudget;
        return;
    }
    // Threads made before the first parse have their own copies of the message handlers.
    xmlSetGenericErrorFunc(nullptr, Silently);
    xmlSetStructuredErrorFunc(nullptr, SilentlyStructured);
    const std::unique_ptr<htmlParserCtxt, decltype(&htmlFreeParserCtxt)> context(
        htmlNewParserCtxt(), &htmlFreeParserCtxt);
    if (!context || !context->sax) {
        FOutcome = THtmlParse::OverBudget;
        return;
    }
    TParseWatch watch;
    // Saved before the wrappers take their places below; saved after, the wrappers would call
    // themselves without end.
    watch.StartElement = context->sax->startElement;
    watch.Characters = context->sax->characters;
    watch.Budget = MemoryBudget;
    watch.Stop = std::move(Stop);
    context->sax->startElement = StartElement;
    context->sax->characters = Characters;
    context->_private = &watch;
    FDocument.reset(htmlCtxtReadMemory(context.get(), Utf8.data(), static_cast<int>(Utf8.size()),
                                       nullptr, "UTF-8", kParseOptions));
    // A halted parse may leave its tree with the parser: it is this document's all the same.
    if (!FDocument && context->myDoc) {
        FDocument.reset(context->myDoc);
        context->myDoc = nullptr;
    }
    FOutcome = watch.Outcome;
}

std::size_t DefaultParseBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::size_t memory = pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) *
                                                               static_cast<std::size_t>(pageSize)
                                                         : std::size_t(1) << 30;
    // A machine with 16 GiB gets 2 GiB, one with 4 GiB gets 1 GiB and one with 512 MiB gets 256
    // MiB. An unknown size counts as 1 GiB and gives 256 MiB.
    return std::clamp(memory / 4, std::size_t(256) << 20, std::size_t(2) << 30);
}

std::string THtmlDocument::DoctypeName() const {
    const xmlDtd* doctype = FDocument ? FDocument->intSubset : nullptr;
    return doctype && doctype->name ? reinterpret_cast<const char*>(doctype->name) : "";
}

bool IsElement(const xmlNode* Node, std::string_view Name) {
    return Node && Node->type == XML_ELEMENT_NODE && Node->name &&
           Name == reinterpret_cast<const char*>(Node->name);
}

bool HasAttribute(const xmlNode* Element, const char* Name) {
    return xmlHasProp(Element, reinterpret_cast<const xmlChar*>(Name)) != nullptr;
}

// A value may lie in several child nodes, which are joined in order. An empty result can mean a
// missing attribute or an empty value; HasAttribute tells them apart.
std::string AttributeOf(const xmlNode* Element, const char* Name) {
    const xmlAttr* attribute = xmlHasProp(Element, reinterpret_cast<const xmlChar*>(Name));
    if (!attribute)
        return {};
    std::string value;
    for (const xmlNode* part = attribute->children; part; part = part->next) {
        if (part->content)
            value += reinterpret_cast<const char*>(part->content);
    }
    return value;
}

std::string TextBelow(const xmlNode* Node, std::size_t MaxBytes) {
    std::string text;
    std::vector<const xmlNode*> stack{Node};
    // The limit is tested between nodes and a text node is added whole: with a limit of 10, texts
    // of 6 and 8 bytes give 14.
    while (!stack.empty() && text.size() < MaxBytes) {
        const xmlNode* node = stack.back();
        stack.pop_back();
        if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) &&
            node->content) {
            text += reinterpret_cast<const char*>(node->content);
            continue;
        }
        if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE &&
            node->type != XML_HTML_DOCUMENT_NODE)
            continue;
        const std::size_t first = stack.size();
        for (const xmlNode* child = node->children; child; child = child->next)
            stack.push_back(child);
        // Children a, b, c are turned into c, b, a so that a is popped first; starting at first
        // leaves the nodes already waiting in their order.
        std::reverse(stack.begin() + static_cast<long>(first), stack.end());
    }
    return text;
}
