#include "core/HtmlReading.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <memory>
#include <mutex>
#include <new>

namespace {

constexpr int kParseOptions =
    HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;

// How many start tags pass between two looks at the stop request.
constexpr unsigned kStopInterval = 1024;

// The parser looks an end tag up among the open elements, one by one; an end tag that matches
// none of them, or that it may not close, costs a look at all of them. Real documents have few
// such tags and few elements open; a hostile one can have millions of both. This many looks in
// all end the reading.
constexpr std::size_t kMaxEndTagLooks = std::size_t(1) << 28;

std::string_view View(const xmlChar* Text) {
    return Text ? std::string_view(reinterpret_cast<const char*>(Text)) : std::string_view();
}

// The reading under way on this thread: the parser's callbacks have no other way to it.
struct TReading {
    htmlParserCtxtPtr Context = nullptr;
    THtmlReader* Reader = nullptr;
    std::stop_token Stop;
    unsigned Starts = 0;
    std::size_t EndTagLooks = 0;
    THtmlRead Outcome = THtmlRead::Whole;
};
thread_local TReading* Current = nullptr;

// Ends the reading; the parser still closes what stands open, which nobody is told.
void Halt(THtmlRead Why) {
    if (Current->Outcome == THtmlRead::Whole) {
        Current->Outcome = Why;
        xmlStopParser(Current->Context);
    }
}

bool Reading() {
    return Current && Current->Outcome == THtmlRead::Whole;
}

void OnDoctype(void*, const xmlChar* Name, const xmlChar*, const xmlChar*) {
    if (Reading() && !Current->Reader->Doctype(View(Name)))
        Halt(THtmlRead::Ended);
}

void OnStart(void*, const xmlChar* Name, const xmlChar** Attributes) {
    if (!Reading())
        return;
    if (++Current->Starts % kStopInterval == 0 && Current->Stop.stop_requested())
        return Halt(THtmlRead::Stopped);
    if (!Current->Reader->Started(View(Name), THtmlAttributes(Attributes)))
        Halt(THtmlRead::Ended);
}

void OnEnd(void*, const xmlChar* Name) {
    if (Reading() && !Current->Reader->Ended(View(Name)))
        Halt(THtmlRead::Ended);
}

void OnText(void*, const xmlChar* Text, int Length) {
    if (Reading() && Length > 0 &&
        !Current->Reader->Text(
            std::string_view(reinterpret_cast<const char*>(Text), static_cast<std::size_t>(Length))))
        Halt(THtmlRead::Ended);
}

// The code of scripts and styles is nobody's text.
void OnCode(void*, const xmlChar*, int) {}

// Every error the parser recovers from comes here, and nowhere else.
void OnError(void*, xmlErrorPtr Error) {
    if (!Reading() || !Error)
        return;
    if (Error->code == XML_ERR_TAG_NAME_MISMATCH) {
        Current->EndTagLooks += static_cast<std::size_t>(std::max(Current->Context->nameNr, 1));
        if (Current->EndTagLooks > kMaxEndTagLooks)
            return Halt(THtmlRead::TooHard);
    }
    if (Current->Stop.stop_requested())
        Halt(THtmlRead::Stopped);
}

// The parser's messages of its own (recovered errors of hostile pages) are of no use to anyone
// and would only fill the terminal.
void Silently(void*, const char*, ...) {}
void SilentlyStructured(void*, xmlErrorPtr) {}

} // namespace

bool THtmlAttributes::Has(std::string_view Name) const {
    for (const unsigned char* const* pair = FPairs; pair && *pair; pair += 2) {
        if (View(pair[0]) == Name)
            return true;
    }
    return false;
}

std::string_view THtmlAttributes::Value(std::string_view Name) const {
    for (const unsigned char* const* pair = FPairs; pair && *pair; pair += 2) {
        if (View(pair[0]) == Name)
            return View(pair[1]);
    }
    return {};
}

bool THtmlReader::Doctype(std::string_view) {
    return true;
}

void PrepareHtmlParser() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The first pair is this thread's; the second, that of every thread made later.
        xmlSetGenericErrorFunc(nullptr, Silently);
        xmlSetStructuredErrorFunc(nullptr, SilentlyStructured);
        xmlThrDefSetGenericErrorFunc(nullptr, Silently);
        xmlThrDefSetStructuredErrorFunc(nullptr, SilentlyStructured);
    });
}

THtmlRead ReadHtml(std::string_view Utf8, THtmlReader& Reader, std::stop_token Stop) {
    PrepareHtmlParser();
    if (Utf8.size() > static_cast<std::size_t>(INT_MAX))
        return THtmlRead::TooHard;
    const std::unique_ptr<htmlParserCtxt, decltype(&htmlFreeParserCtxt)> context(
        htmlNewParserCtxt(), &htmlFreeParserCtxt);
    if (!context || !context->sax)
        throw std::bad_alloc();
    // Only what the readers need, and no tree: the parser's own handlers are all replaced.
    htmlSAXHandler& handler = *context->sax;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC; // so that errors go to the structured handler
    handler.internalSubset = OnDoctype;
    handler.startElement = OnStart;
    handler.endElement = OnEnd;
    handler.characters = OnText;
    handler.ignorableWhitespace = OnText;
    handler.cdataBlock = OnCode;
    handler.serror = OnError;

    TReading reading;
    reading.Context = context.get();
    reading.Reader = &Reader;
    reading.Stop = std::move(Stop);
    TReading* const outer = Current;
    Current = &reading;
    // No document comes back, since no handler builds one; a reader's exception would have to
    // cross the parser's C frames, so the readers throw none.
    xmlFreeDoc(htmlCtxtReadMemory(context.get(), Utf8.data(), static_cast<int>(Utf8.size()),
                                  nullptr, "UTF-8", kParseOptions));
    Current = outer;
    if (reading.Outcome == THtmlRead::Whole && reading.Stop.stop_requested())
        return THtmlRead::Stopped;
    return reading.Outcome;
}
