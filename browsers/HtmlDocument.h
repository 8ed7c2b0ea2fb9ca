#pragma once

// An HTML document parsed by libgumbo within a memory budget. The parser's every allocation
// comes from an arena of the document's own: it is released in one piece (no walk over a deep
// tree), it is faster than one allocation per node, and when it would outgrow its budget, or
// the user cancels, the parse is abandoned at once and its memory dropped.

#include "browsers/BookmarkProgress.h"

#include <cstddef>
#include <gumbo.h>
#include <memory>
#include <string>

class THtmlArena;

class THtmlDocument {
public:
    // Parses Text (UTF-8), which must outlive the document. EBookmarkError when the parse needs
    // more than MemoryBudget bytes; EBookmarkCancelled when Progress's stop is requested.
    THtmlDocument(const std::string& Text, std::size_t MemoryBudget,
                  const TBookmarkProgress& Progress);
    ~THtmlDocument();
    THtmlDocument(const THtmlDocument&) = delete;
    THtmlDocument& operator=(const THtmlDocument&) = delete;

    const GumboOutput& Output() const { return *FOutput; }

private:
    std::unique_ptr<THtmlArena> FArena;
    GumboOutput* FOutput = nullptr;
};

// What a parse may take by default: a quarter of the machine's memory, between 256 MiB and
// 2 GiB.
std::size_t DefaultParseBudget();
