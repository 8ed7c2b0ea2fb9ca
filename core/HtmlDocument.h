#pragma once

// An HTML document parsed by libxml2's HTML parser, which makes a tree of any bytes at all:
// it recovers from every error, never asserts, loads nothing from the network and expands no
// entity beyond HTML's own. The parser is fuzzed upstream; here it is given well-formed UTF-8
// only (see TextCharsets.h), so it never guesses a charset of its own. The tree it builds is
// held within a memory budget, and a parse can be stopped from outside.

#include <cstddef>
#include <libxml/tree.h>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

// Elements nested deeper than this end the document: the parser stops there and keeps what it
// has (its own limit, which real pages and bookmark files stay far below).
inline constexpr int kMaxHtmlDepth = 256;

enum class THtmlParse {
    Whole,      // the whole text was read
    TooDeep,    // the text nests its elements deeper than kMaxHtmlDepth; the tree ends there
    OverBudget, // the tree would have outgrown its memory budget; the tree ends there
    Stopped,    // the stop was requested; the tree ends there
};

class THtmlDocument {
public:
    // Parses Utf8 (well-formed UTF-8). The tree stops growing, and the parse ends, when its
    // estimated size passes MemoryBudget bytes or when Stop is requested.
    explicit THtmlDocument(std::string_view Utf8, std::size_t MemoryBudget = 64u << 20,
                           std::stop_token Stop = {});
    THtmlDocument(const THtmlDocument&) = delete;
    THtmlDocument& operator=(const THtmlDocument&) = delete;

    THtmlParse Outcome() const { return FOutcome; }
    // The document node, or null when the text held nothing at all.
    const xmlNode* Document() const { return reinterpret_cast<const xmlNode*>(FDocument.get()); }
    // The name of the document type (<!DOCTYPE name>), or empty.
    std::string DoctypeName() const;

private:
    struct TFree {
        void operator()(xmlDoc* Document) const { xmlFreeDoc(Document); }
    };
    std::unique_ptr<xmlDoc, TFree> FDocument;
    THtmlParse FOutcome = THtmlParse::Whole;
};

// What a parse of a large file may take by default: a quarter of the machine's memory, between
// 256 MiB and 2 GiB.
std::size_t DefaultParseBudget();

// Sets the parser up, and silences its messages, for every thread of the process: done once,
// before the first parse or the first thread, whichever comes first. Parsing calls it too.
void PrepareHtmlParser();

// Element names are lower case: the parser folds them, and attribute names too.
bool IsElement(const xmlNode* Node, std::string_view Name);
// The value of an element's attribute (entities decoded), or empty when it has none.
std::string AttributeOf(const xmlNode* Element, const char* Name);
bool HasAttribute(const xmlNode* Element, const char* Name);
// The text below Node in document order, as written (entities decoded), at most MaxBytes bytes
// taken from it (more may follow to end a character). The walk keeps its own stack.
std::string TextBelow(const xmlNode* Node, std::size_t MaxBytes = std::string::npos);
