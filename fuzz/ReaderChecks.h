#pragma once

// What the fuzz targets of the readers of other programs' bytes check on one input: a browser's
// bookmark file, a page's start as a server sends it, and the tree control's node stream. Run by
// the fuzzers and by the replay test, as fuzz/FuzzChecks.h is.

#include "browsers/NetscapeFile.h"
#include "browsers/Utf8Text.h"
#include "checker/AnswerMeaning.h"
#include "checker/PageReading.h"
#include "fuzz/FuzzRequire.h"
#include "treeview/MSTreeNode.h"
#include "treeview/MSTreeNodeStream.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string_view>

namespace fuzzcheck {

// The bookmark file reader either gives a tree of well-formed UTF-8 no deeper than the import
// takes, or one clear error.
inline void BookmarkFile(const std::uint8_t* Data, std::size_t Size) {
    TBookmarkTree tree;
    try {
        tree = ReadNetscapeFile(AsString(Data, Size), {}, 64u << 20);
    } catch (const EBookmarkError& error) {
        Require(*error.what() != '\0', "an error without a message");
        return;
    }
    for (std::size_t node = 1; node < tree.Size(); ++node) {
        const TBookmark& bookmark = tree[node];
        Require(IsValidUtf8(bookmark.Title) && IsValidUtf8(bookmark.Address) &&
                    IsValidUtf8(bookmark.Description) && IsValidUtf8(bookmark.Tags),
                "a text read is not UTF-8");
        Require(bookmark.Depth >= 1 && bookmark.Depth <= MaxFolderDepth + 1,
                "a bookmark deeper than the readers build");
    }
}

// The page reader and the rules over it keep no more text than their caps. The header's
// charset, one of a few kinds of decoder, is chosen by the page's length.
inline void PageReading(const std::uint8_t* Data, std::size_t Size) {
    const std::string page = AsString(Data, Size);
    static constexpr std::string_view kContentTypes[] = {
        "", "text/html; charset=utf-8", "text/html; charset=Shift_JIS",
        "text/html;charset=windows-1251", "text/html; charset=\"iso-2022-jp\"",
        "text/html; charset=utf-16", "text/html; charset=gb18030", "text/html; charset=x-unknown"};
    const std::string_view contentType = kContentTypes[Size % std::size(kContentTypes)];
    const TPageFacts facts = ReadPage(page, contentType);
    Require(facts.Title.size() <= kMaxPageText && facts.Heading.size() <= kMaxPageText &&
                facts.Sources.size() <= kMaxPageSources &&
                facts.FormActions.size() <= kMaxPageSources,
            "a page's text went past its cap");
    TFinalAnswer answer;
    answer.Url = "http://a.example/deep/page";
    answer.FinalUrl = "http://a.example/";
    answer.Status = 200;
    answer.Redirects = 1;
    answer.Body = page;
    answer.ContentType = contentType;
    (void)MeaningOfAnswer(answer);
}

namespace detail {

inline std::string Written(const TMSTreeNodes& Items) {
    std::ostringstream out(std::ios_base::binary);
    Items.WriteData(out);
    return out.str();
}

// Both readings of an order key agree on every number. Encodings the x87 unit refuses compare
// unordered, like the NaN the conversion makes.
inline void KeyConversionsAgree(const std::uint8_t* Data) {
    TExtended80 bytes;
    std::memcpy(bytes.data(), Data, bytes.size());
    const long double direct = ExtendedFromBytes(bytes);
    const long double portable = PortableExtendedFromBytes(bytes);
    const bool number = direct == direct;
    Require(number == (portable == portable), "one reading of an order key is a number");
    if (!number)
        return;
    Require(direct == portable && std::signbit(direct) == std::signbit(portable),
            "the readings of an order key differ");
    Require(PortableExtendedToBytes(portable) == ExtendedToBytes(portable),
            "the writings of an order key differ");
}

} // namespace detail

// The node stream reader reads any bytes or fails with "Stream read error", and whatever it read,
// whole or up to the fault, writes out and reads back to the very same bytes. The first ten
// bytes also go through both readings of an order key.
inline void NodeStream(const std::uint8_t* Data, std::size_t Size) {
    if (Size >= sizeof(TExtended80))
        detail::KeyConversionsAgree(Data);
    std::istringstream in(AsString(Data, Size), std::ios_base::binary);
    TMSTreeNodes items;
    try {
        items.ReadData(in);
    } catch (const EReadError& error) {
        // The nodes read before the fault stay; they are checked below like a whole tree.
        Require(std::string(error.what()) == "Stream read error", "unexpected read error text");
    }
    const std::string once = detail::Written(items);
    std::istringstream again(once, std::ios_base::binary);
    TMSTreeNodes copy;
    try {
        copy.ReadData(again);
    } catch (const EReadError&) {
        Require(false, "our own writing did not read back");
    }
    Require(detail::Written(copy) == once, "the tree changed on the round trip");
}

} // namespace fuzzcheck
