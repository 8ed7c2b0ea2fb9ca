#pragma once

// Outside HTML (pages, bookmark files) read with libxml2's HTML parser, which reads any bytes at
// all: it recovers from every error, never asserts, loads nothing from the network and expands
// no entity beyond HTML's own; it is fuzzed upstream. It is given well-formed UTF-8 only (see
// TextCharsets.h), so it never guesses a charset of its own. No tree is built: the reader is told
// the elements and texts in document order, in the nesting the parser infers, so a page or file
// does not choose how much memory a tree takes, and a flat list of a hundred thousand unclosed
// <DT> reads as well as a short one.

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

// The attributes of a start tag, names in lower case, values with entities decoded.
class THtmlAttributes {
public:
    explicit THtmlAttributes(const unsigned char* const* Pairs) : FPairs(Pairs) {}
    bool Has(std::string_view Name) const;
    // The value of the attribute, or empty when the tag has none (or one without a value).
    std::string_view Value(std::string_view Name) const;

private:
    const unsigned char* const* FPairs; // name, value, name, value, ..., null
};

// What the parser tells as it reads. Element names are in lower case. Every element started is
// ended, those the text leaves open included, innermost first. Each call returns false to end
// the reading there.
class THtmlReader {
public:
    virtual ~THtmlReader() = default;
    virtual bool Doctype(std::string_view Name);
    virtual bool Started(std::string_view Name, const THtmlAttributes& Attributes) = 0;
    virtual bool Ended(std::string_view Name) = 0;
    virtual bool Text(std::string_view Text) = 0;
};

enum class THtmlRead {
    Whole,    // the whole text was read
    Ended,    // the reader ended it
    Stopped,  // the stop was requested
    TooHard,  // the text would keep the parser busy far longer than any real document does
};

// Reads Utf8 (well-formed UTF-8), telling Reader what it holds. The stop is looked at as the
// parser goes, so that a large file can be cancelled while it is read.
THtmlRead ReadHtml(std::string_view Utf8, THtmlReader& Reader, std::stop_token Stop = {});

// Sets the parser up, and silences its messages, for every thread of the process: done once,
// before the first read or the first thread, whichever comes first. ReadHtml calls it too.
void PrepareHtmlParser();
