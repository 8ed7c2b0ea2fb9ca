// Reading the Netscape bookmark file with Debian's HTML parser (libgumbo), which builds the
// document tree a browser would build from the same bytes, loose markup and all.
#include "browsers/HtmlDocument.h"
#include "browsers/NetscapeFile.h"
#include "browsers/Utf8Text.h"

#include <QStringDecoder>
#include <algorithm>
#include <optional>
#include <strings.h>
#include <vector>

namespace {

// The bytes as UTF-8: the byte-order marks say which encoding; bytes that are not UTF-8 are
// taken for Latin-1, as the exports of old browsers in Western code pages are.
std::string Utf8Bytes(std::string_view Bytes) {
    const auto decodeUtf16 = [&](QStringConverter::Encoding Encoding) {
        QStringDecoder decoder(Encoding, QStringConverter::Flag::Default);
        const QString text = decoder(QByteArrayView(Bytes.data() + 2, Bytes.size() - 2));
        return text.toUtf8().toStdString();
    };
    if (Bytes.starts_with("\xFF\xFE"))
        return decodeUtf16(QStringConverter::Utf16LE);
    if (Bytes.starts_with("\xFE\xFF"))
        return decodeUtf16(QStringConverter::Utf16BE);
    if (Bytes.starts_with("\xEF\xBB\xBF"))
        Bytes.remove_prefix(3);
    if (IsValidUtf8(Bytes))
        return std::string(Bytes);
    return Latin1ToUtf8(Bytes);
}

bool IsElement(const GumboNode* Node, GumboTag Tag) {
    return Node->type == GUMBO_NODE_ELEMENT && Node->v.element.tag == Tag;
}

const GumboVector& ChildrenOf(const GumboNode* Node) {
    return Node->type == GUMBO_NODE_DOCUMENT ? Node->v.document.children : Node->v.element.children;
}

bool IsText(const GumboNode* Node) {
    return Node->type == GUMBO_NODE_TEXT || Node->type == GUMBO_NODE_WHITESPACE ||
           Node->type == GUMBO_NODE_CDATA;
}

// The text below Node, in document order, entities decoded.
std::string TextOf(const GumboNode* Node) {
    std::string text;
    std::vector<std::pair<const GumboNode*, unsigned>> stack{{Node, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (IsText(node)) {
            text += node->v.text.text;
            stack.pop_back();
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT || next == node->v.element.children.length) {
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(node->v.element.children.data[next++]);
        stack.emplace_back(child, 0); // invalidates node and next
    }
    return text;
}

// A description: the text of a <DD> up to the first list or entry inside it (a folder's <DD>
// may hold the folder's own list).
std::string DescriptionOf(const GumboNode* Dd) {
    std::string text;
    const GumboVector& children = Dd->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (IsElement(child, GUMBO_TAG_DL) || IsElement(child, GUMBO_TAG_DT) ||
            IsElement(child, GUMBO_TAG_DD))
            break;
        text += TextOf(child);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::optional<std::string> Attribute(const GumboNode* Element, const char* Name) {
    if (const GumboAttribute* attribute = gumbo_get_attribute(&Element->v.element.attributes, Name))
        return std::string(attribute->value);
    return std::nullopt;
}

TBookmarkTime TimeAttribute(const GumboNode* Element, const char* Name) {
    const std::optional<std::string> value = Attribute(Element, Name);
    return value ? BookmarkTimeFromText(*value) : 0;
}

// Walks the document in order. A <DL> holds the content of the folder whose <H3> came last
// without a list yet, or, when there is none, more of the folder around it; so the structure
// is found however the parser nested the <DT>, <DD> and <p> around it.
class TBookmarkDocumentReader {
public:
    TBookmarkTree Read(const GumboNode* Document) {
        std::vector<std::pair<const GumboNode*, unsigned>> stack{{Document, 0}};
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            const GumboVector& children = ChildrenOf(node);
            if (next == children.length) {
                Leave(node);
                stack.pop_back();
                continue;
            }
            const auto* child = static_cast<const GumboNode*>(children.data[next++]);
            if (child->type == GUMBO_NODE_ELEMENT && Enter(child))
                stack.emplace_back(child, 0); // invalidates node and next
        }
        return std::move(FTree);
    }

    // The outermost list, whose end tag a complete file has.
    const GumboNode* OutermostList() const { return FOutermostList; }
    bool FoundBookmarks() const { return FFoundBookmarks; }

private:
    // Handles an element; true when the walk goes into it.
    bool Enter(const GumboNode* Element) {
        switch (Element->v.element.tag) {
        case GUMBO_TAG_DL:
            if (!FOutermostList)
                FOutermostList = Element;
            FLists.emplace_back(Element, FPending.value_or(CurrentFolder()));
            FPending.reset();
            return true;
        case GUMBO_TAG_H3:
            EnterFolder(Element);
            return false;
        case GUMBO_TAG_A:
            EnterLink(Element);
            return false;
        case GUMBO_TAG_DD:
            if (FLast)
                FTree[*FLast].Description = DescriptionOf(Element);
            FLast.reset();
            return true;
        case GUMBO_TAG_H1:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_HR:
            return false;
        default:
            return true;
        }
    }

    void Leave(const GumboNode* Node) {
        if (!FLists.empty() && FLists.back().first == Node) {
            FLists.pop_back();
            FPending.reset();
        }
    }

    std::size_t CurrentFolder() const {
        return FLists.empty() ? TBookmarkTree::Root : FLists.back().second;
    }

    void EnterFolder(const GumboNode* H3) {
        const std::size_t folder = AddReadFolder(FTree, CurrentFolder(), TextOf(H3));
        FTree[folder].Added = TimeAttribute(H3, "add_date");
        FTree[folder].Modified = TimeAttribute(H3, "last_modified");
        FPending = folder;
        FLast = folder;
        FFoundBookmarks = FFoundBookmarks || !FLists.empty();
    }

    void EnterLink(const GumboNode* A) {
        const std::size_t link =
            FTree.AddLink(CurrentFolder(), TextOf(A), Attribute(A, "href").value_or(""));
        TBookmark& bookmark = FTree[link];
        bookmark.Added = TimeAttribute(A, "add_date");
        bookmark.Modified = TimeAttribute(A, "last_modified");
        bookmark.Tags = Attribute(A, "tags").value_or("");
        FPending.reset();
        FLast = link;
        FFoundBookmarks = FFoundBookmarks || !FLists.empty();
    }

    TBookmarkTree FTree;
    std::vector<std::pair<const GumboNode*, std::size_t>> FLists; // open lists and their folder
    std::optional<std::size_t> FPending;                          // a folder waiting for its list
    std::optional<std::size_t> FLast;                             // what a <DD> would describe
    const GumboNode* FOutermostList = nullptr;
    bool FFoundBookmarks = false;
};

bool IsTagEnd(char C) {
    return C == '>' || C == '/' || C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f';
}

// How deep the lists of Text nest, counting "<dl" and "</dl" tags. Only a guard ahead of the
// parser, whose checks of scope make each level cost as much as all the levels above it: a
// file nested far deeper than any import takes is refused before it ties the parser up.
int ListNesting(std::string_view Text) {
    int depth = 0;
    int deepest = 0;
    for (std::size_t at = Text.find('<'); at != std::string_view::npos;
         at = Text.find('<', at + 1)) {
        const bool closing = at + 1 < Text.size() && Text[at + 1] == '/';
        const std::size_t name = at + 1 + (closing ? 1 : 0);
        if (name + 2 < Text.size() && (Text[name] | 0x20) == 'd' &&
            (Text[name + 1] | 0x20) == 'l' && IsTagEnd(Text[name + 2])) {
            depth += closing ? (depth > 0 ? -1 : 0) : 1;
            deepest = std::max(deepest, depth);
        }
    }
    return deepest;
}

bool HasBookmarkDoctype(const GumboOutput& Output) {
    const GumboDocument& document = Output.document->v.document;
    return document.has_doctype && document.name &&
           ::strcasecmp(document.name, "netscape-bookmark-file-1") == 0;
}

} // namespace

TBookmarkTree ReadNetscapeFile(std::string_view Bytes, const TBookmarkProgress& Progress,
                               std::size_t MemoryBudget) {
    Progress.Tell(TBookmarkStage::Parsing, 0, 0);
    const std::string text = Utf8Bytes(Bytes);
    // The outermost list is the file's own; a few more may stand open around loose markup.
    constexpr int Slack = 8;
    if (ListNesting(text) > MaxFolderDepth + 1 + Slack)
        throw EBookmarkError(TooDeepMessage());
    const THtmlDocument document(text, MemoryBudget, Progress);
    TBookmarkDocumentReader reader;
    TBookmarkTree tree = reader.Read(document.Output().document);
    if (!HasBookmarkDoctype(document.Output()) && !reader.FoundBookmarks())
        throw EBookmarkError("This is not a bookmark file.");
    // A complete file closes its outermost list; a file cut short ends inside it.
    if (reader.OutermostList() && reader.OutermostList()->v.element.original_end_tag.length == 0)
        throw EBookmarkError("The bookmark file ends early; it may have been cut short.");
    return tree;
}
