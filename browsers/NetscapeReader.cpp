// Reading the Netscape bookmark file with libxml2's HTML parser, which makes a tree of the loose
// markup real files have the way an HTML reader would.
#include "browsers/NetscapeFile.h"
#include "core/HtmlDocument.h"
#include "core/TextCharsets.h"

#include <algorithm>
#include <optional>
#include <strings.h>
#include <vector>

namespace {

// The bytes as UTF-8: a byte-order mark says which encoding, else the file's <META> line, else
// UTF-8; a sequence the charset cannot read is replaced where it stands.
std::string Utf8Bytes(std::string_view Bytes) {
    return HtmlAsUtf8(Bytes);
}

// A description: the text of a <DD> up to the first list or entry inside it (a folder's <DD>
// may hold the folder's own list).
std::string DescriptionOf(const xmlNode* Dd) {
    std::string text;
    for (const xmlNode* child = Dd->children; child; child = child->next) {
        if (IsElement(child, "dl") || IsElement(child, "dt") || IsElement(child, "dd"))
            break;
        text += TextBelow(child);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::optional<std::string> Attribute(const xmlNode* Element, const char* Name) {
    if (!HasAttribute(Element, Name))
        return std::nullopt;
    return AttributeOf(Element, Name);
}

TBookmarkTime TimeAttribute(const xmlNode* Element, const char* Name) {
    const std::optional<std::string> value = Attribute(Element, Name);
    return value ? BookmarkTimeFromText(*value) : 0;
}

// Walks the document in order. A <DL> holds the content of the folder whose <H3> came last
// without a list yet, or, when there is none, more of the folder around it; so the structure
// is found however the parser nested the <DT>, <DD> and <p> around it.
class TBookmarkDocumentReader {
public:
    TBookmarkTree Read(const xmlNode* Document) {
        // Each entry is an element entered and the next of its children to look at.
        std::vector<std::pair<const xmlNode*, const xmlNode*>> stack{{Document, Document->children}};
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (!next) {
                Leave(node);
                stack.pop_back();
                continue;
            }
            const xmlNode* child = next;
            next = next->next;
            if (child->type == XML_ELEMENT_NODE && Enter(child))
                stack.emplace_back(child, child->children); // invalidates node and next
        }
        return std::move(FTree);
    }

    bool FoundBookmarks() const { return FFoundBookmarks; }

private:
    // Handles an element; true when the walk goes into it.
    bool Enter(const xmlNode* Element) {
        const std::string_view name = reinterpret_cast<const char*>(Element->name);
        if (name == "dl") {
            FLists.emplace_back(Element, FPending.value_or(CurrentFolder()));
            FPending.reset();
            return true;
        }
        if (name == "h3") {
            EnterFolder(Element);
            return false;
        }
        if (name == "a") {
            EnterLink(Element);
            return false;
        }
        if (name == "dd") {
            if (FLast)
                FTree[*FLast].Description = DescriptionOf(Element);
            FLast.reset();
            return true;
        }
        return name != "h1" && name != "title" && name != "hr";
    }

    void Leave(const xmlNode* Node) {
        if (!FLists.empty() && FLists.back().first == Node) {
            FLists.pop_back();
            FPending.reset();
        }
    }

    std::size_t CurrentFolder() const {
        return FLists.empty() ? TBookmarkTree::Root : FLists.back().second;
    }

    void EnterFolder(const xmlNode* H3) {
        const std::size_t folder = AddReadFolder(FTree, CurrentFolder(), TextBelow(H3));
        FTree[folder].Added = TimeAttribute(H3, "add_date");
        FTree[folder].Modified = TimeAttribute(H3, "last_modified");
        FPending = folder;
        FLast = folder;
        FFoundBookmarks = FFoundBookmarks || !FLists.empty();
    }

    void EnterLink(const xmlNode* A) {
        const std::size_t link =
            FTree.AddLink(CurrentFolder(), TextBelow(A), Attribute(A, "href").value_or(""));
        TBookmark& bookmark = FTree[link];
        bookmark.Added = TimeAttribute(A, "add_date");
        bookmark.Modified = TimeAttribute(A, "last_modified");
        bookmark.Tags = Attribute(A, "tags").value_or("");
        FPending.reset();
        FLast = link;
        FFoundBookmarks = FFoundBookmarks || !FLists.empty();
    }

    TBookmarkTree FTree;
    std::vector<std::pair<const xmlNode*, std::size_t>> FLists; // open lists and their folder
    std::optional<std::size_t> FPending;                          // a folder waiting for its list
    std::optional<std::size_t> FLast;                             // what a <DD> would describe
    bool FFoundBookmarks = false;
};

bool IsTagEnd(char C) {
    return C == '>' || C == '/' || C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f';
}

// How the lists of Text nest, judged by their "<dl" and "</dl" tags: how deep they go, and
// whether the outermost one is closed again. The depth is a guard ahead of the parser, so that a
// file nested far deeper than any import takes is refused before the parser spends time on it.
// A complete file closes its outermost list; a file cut short ends inside it.
struct TListNesting {
    int Deepest = 0;
    bool OutermostClosed = false;
};

TListNesting ListNesting(std::string_view Text) {
    TListNesting nesting;
    int depth = 0;
    for (std::size_t at = Text.find('<'); at != std::string_view::npos;
         at = Text.find('<', at + 1)) {
        const bool closing = at + 1 < Text.size() && Text[at + 1] == '/';
        const std::size_t name = at + 1 + (closing ? 1 : 0);
        if (name + 2 < Text.size() && (Text[name] | 0x20) == 'd' &&
            (Text[name + 1] | 0x20) == 'l' && IsTagEnd(Text[name + 2])) {
            if (!closing)
                ++depth;
            else if (depth > 0 && --depth == 0)
                nesting.OutermostClosed = true;
            nesting.Deepest = std::max(nesting.Deepest, depth);
        }
    }
    return nesting;
}

} // namespace

TBookmarkTree ReadNetscapeFile(std::string_view Bytes, const TBookmarkProgress& Progress,
                               std::size_t MemoryBudget) {
    Progress.Tell(TBookmarkStage::Parsing, 0, 0);
    const std::string text = Utf8Bytes(Bytes);
    // The outermost list is the file's own; a few more may stand open around loose markup.
    constexpr int Slack = 8;
    const TListNesting nesting = ListNesting(text);
    if (nesting.Deepest > MaxFolderDepth + 1 + Slack)
        throw EBookmarkError(TooDeepMessage());
    const THtmlDocument document(text, MemoryBudget, Progress.Stop);
    switch (document.Outcome()) {
    case THtmlParse::Whole:
        break;
    case THtmlParse::Stopped:
        throw EBookmarkCancelled();
    case THtmlParse::TooDeep:
        throw EBookmarkError(TooDeepMessage());
    case THtmlParse::OverBudget:
        throw EBookmarkError("The bookmark file is too large: reading it would take more than " +
                             std::to_string(MemoryBudget >> 20) + " MB of memory.");
    }
    TBookmarkDocumentReader reader;
    TBookmarkTree tree = document.Document() ? reader.Read(document.Document()) : TBookmarkTree();
    if (::strcasecmp(document.DoctypeName().c_str(), "netscape-bookmark-file-1") != 0 &&
        !reader.FoundBookmarks())
        throw EBookmarkError("This is not a bookmark file.");
    if (nesting.Deepest > 0 && !nesting.OutermostClosed)
        throw EBookmarkError("The bookmark file ends early; it may have been cut short.");
    return tree;
}
