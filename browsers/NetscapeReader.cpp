// Reading the Netscape bookmark file with libxml2's HTML parser, which reads the loose markup
// real files have the way an HTML reader would.
#include "browsers/NetscapeFile.h"
#include "core/HtmlReading.h"
#include "core/TextCharsets.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

std::string TooLargeMessage(std::size_t Budget) {
    return "The bookmark file is too large: reading it would take more than " +
           SizeLimitText(Budget) + " of memory.";
}

TBookmarkTime TimeAttribute(const THtmlAttributes& Attributes, std::string_view Name) {
    return Attributes.Has(Name) ? BookmarkTimeFromText(Attributes.Value(Name)) : 0;
}

void TrimLineEnds(std::string& Text) {
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' '))
        Text.pop_back();
}

// Follows the parser through the document. A <DL> holds the content of the folder whose <H3>
// came last without a list yet, or, when there is none, more of the folder around it; so the
// structure is found however the parser nests the <DT>, <DD> and <p> around it (it leaves a <DT>
// open until its list ends). A <DD> describes the entry before it, up to the next list or entry.
class TBookmarkFileReader : public THtmlReader {
public:
    TBookmarkFileReader(std::size_t MemoryBudget, std::size_t TextBytes)
        : FBudget(MemoryBudget), FUsed(TextBytes) {}

    TBookmarkTree Tree;
    std::exception_ptr Failure; // what ended the reading, if anything did
    std::string DoctypeName;

    bool FoundBookmarks() const { return FFoundBookmarks; }

    bool Doctype(std::string_view Name) override {
        DoctypeName = Name;
        return true;
    }

    bool Started(std::string_view Name, const THtmlAttributes& Attributes) override {
        if (FDescribed && (Name == "dl" || Name == "dt" || Name == "dd"))
            EndDescription();
        if (!FInside.empty()) { // within a title, a name or a heading: nothing else counts
            if (Name == FInside)
                ++FInsideDepth;
            return true;
        }
        if (Name == "dl") {
            FLists.push_back(FPending.value_or(CurrentFolder()));
            FPending.reset();
        } else if (Name == "h3" || Name == "a") {
            FInside = Name;
            FInsideDepth = 1;
            FText.clear();
            FAdded = TimeAttribute(Attributes, "add_date");
            FModified = TimeAttribute(Attributes, "last_modified");
            FAddress = Attributes.Has("href") ? std::string(Attributes.Value("href")) : "";
            FTags = Attributes.Value("tags");
        } else if (Name == "dd") {
            if (FLast) {
                FDescribed = FLast;
                FDescription.clear();
            }
            FLast.reset();
        } else if (Name == "h1" || Name == "title" || Name == "hr") {
            FInside = Name;
            FInsideDepth = 1;
        }
        return true;
    }

    bool Ended(std::string_view Name) override {
        if (FDescribed && Name == "dd")
            EndDescription();
        if (!FInside.empty()) {
            if (Name == FInside && --FInsideDepth == 0) {
                const bool folder = FInside == "h3";
                const bool link = FInside == "a";
                FInside.clear();
                if (folder)
                    return EnterFolder();
                if (link)
                    return EnterLink();
            }
            return true;
        }
        if (Name == "dl" && !FLists.empty()) {
            FLists.pop_back();
            FPending.reset();
        }
        return true;
    }

    bool Text(std::string_view Text) override {
        if (FInside == "h3" || FInside == "a")
            FText.append(Text);
        if (FDescribed)
            FDescription.append(Text);
        return true;
    }

private:
    std::size_t CurrentFolder() const {
        return FLists.empty() ? TBookmarkTree::Root : FLists.back();
    }

    // Takes Bytes of the memory budget; false, with the failure kept, when they do not fit.
    bool Take(std::size_t Bytes) {
        FUsed += Bytes;
        if (FUsed <= FBudget)
            return true;
        Failure = std::make_exception_ptr(EBookmarkError(TooLargeMessage(FBudget)));
        return false;
    }

    bool EnterFolder() {
        try {
            const std::size_t folder = AddReadFolder(Tree, CurrentFolder(), std::move(FText));
            Tree[folder].Added = FAdded;
            Tree[folder].Modified = FModified;
            FPending = folder;
            FLast = folder;
            FFoundBookmarks = FFoundBookmarks || !FLists.empty();
            return Take(sizeof(TBookmark) + sizeof(std::size_t) + Tree[folder].Title.size());
        } catch (const EBookmarkError&) {
            Failure = std::current_exception();
            return false;
        }
    }

    bool EnterLink() {
        const std::size_t link = Tree.AddLink(CurrentFolder(), std::move(FText), FAddress);
        TBookmark& bookmark = Tree[link];
        bookmark.Added = FAdded;
        bookmark.Modified = FModified;
        bookmark.Tags = std::move(FTags);
        FPending.reset();
        FLast = link;
        FFoundBookmarks = FFoundBookmarks || !FLists.empty();
        return Take(sizeof(TBookmark) + sizeof(std::size_t) + bookmark.Title.size() +
                    bookmark.Address.size() + bookmark.Tags.size());
    }

    void EndDescription() {
        TrimLineEnds(FDescription);
        Tree[*FDescribed].Description = std::move(FDescription);
        FDescription.clear();
        FDescribed.reset();
    }

    std::size_t FBudget;
    std::size_t FUsed;
    std::vector<std::size_t> FLists; // the lists standing open: the folder each holds
    std::optional<std::size_t> FPending;   // a folder waiting for its list
    std::optional<std::size_t> FLast;      // what a <DD> would describe
    std::optional<std::size_t> FDescribed; // what the <DD> being read describes
    std::string FDescription;
    std::string FInside; // the element whose content is read as one, if any
    int FInsideDepth = 0;
    std::string FText;
    std::string FAddress;
    std::string FTags;
    TBookmarkTime FAdded = 0;
    TBookmarkTime FModified = 0;
    bool FFoundBookmarks = false;
};

bool IsTagEnd(char C) {
    return C == '>' || C == '/' || C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f';
}

bool IsAsciiLetter(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// How deep the lists of Text nest, judged by their "<dl" and "</dl" tags: a guard ahead of the
// parser, so that a file nested far deeper than any import takes is refused before the parser
// spends time on it.
int DeepestListNesting(std::string_view Text) {
    int deepest = 0;
    int depth = 0;
    for (std::size_t at = Text.find('<'); at != std::string_view::npos;
         at = Text.find('<', at + 1)) {
        const bool closing = at + 1 < Text.size() && Text[at + 1] == '/';
        const std::size_t name = at + 1 + (closing ? 1 : 0);
        if (name + 2 < Text.size() && (Text[name] | 0x20) == 'd' &&
            (Text[name + 1] | 0x20) == 'l' && IsTagEnd(Text[name + 2])) {
            depth = closing ? std::max(0, depth - 1) : depth + 1;
            deepest = std::max(deepest, depth);
        }
    }
    return deepest;
}

// True when Text ends inside markup, as an HTML reader tells markup from text: inside a tag (an
// unquoted address in it included), a quoted attribute value, or a comment. Such a file was cut
// short: what it held past the cut is lost. A file that ends in text is whole, however many of
// its lists stand open: several exporters leave off the closing </DL>s, and browsers read such
// files whole.
bool EndsInsideMarkup(std::string_view Text) {
    std::size_t at = 0;
    while ((at = Text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = Text.substr(at + 1);
        if (rest.starts_with("!--")) { // a comment, to its "-->" ("<!-->" is one whole)
            const std::size_t end = Text.find("-->", at + 2);
            if (end == std::string_view::npos)
                return true;
            at = end + 3;
            continue;
        }
        const bool opensMarkup =
            !rest.empty() && (IsAsciiLetter(rest[0]) || rest[0] == '!' || rest[0] == '?' ||
                              (rest[0] == '/' && rest.size() > 1 && IsAsciiLetter(rest[1])));
        if (rest.empty() || (rest[0] == '/' && rest.size() == 1))
            return true; // a "<" or "</" that the cut left without its name
        if (!opensMarkup) {
            ++at; // a "<" in the text
            continue;
        }
        // To the tag's ">", past quoted attribute values, which may hold one.
        std::size_t in = at + 1;
        for (;;) {
            in = Text.find_first_of(">=", in);
            if (in == std::string_view::npos)
                return true;
            if (Text[in] == '>')
                break;
            in = Text.find_first_not_of(" \t\n\r\f", in + 1);
            if (in == std::string_view::npos)
                return true;
            if (Text[in] == '"' || Text[in] == '\'') {
                in = Text.find(Text[in], in + 1);
                if (in == std::string_view::npos)
                    return true;
                ++in;
            }
        }
        at = in + 1;
    }
    return false;
}

} // namespace

std::size_t DefaultParseBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::size_t memory = pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) *
                                                               static_cast<std::size_t>(pageSize)
                                                         : std::size_t(1) << 30;
    return std::clamp(memory / 4, std::size_t(256) << 20, std::size_t(2) << 30);
}

TBookmarkTree ReadNetscapeFile(std::string_view Bytes, const TBookmarkProgress& Progress,
                               std::size_t MemoryBudget) {
    Progress.Tell(TBookmarkStage::Parsing, 0, 0);
    const std::string text = HtmlAsUtf8(Bytes);
    // The outermost list is the file's own; a few more may stand open around loose markup.
    constexpr int Slack = 8;
    if (DeepestListNesting(text) > MaxFolderDepth + 1 + Slack)
        throw EBookmarkError(TooDeepMessage());
    if (text.size() > MemoryBudget)
        throw EBookmarkError(TooLargeMessage(MemoryBudget));
    TBookmarkFileReader reader(MemoryBudget, text.size());
    switch (ReadHtml(text, reader, Progress.Stop)) {
    case THtmlRead::Whole:
        break;
    case THtmlRead::Stopped:
        throw EBookmarkCancelled();
    case THtmlRead::Ended:
        if (reader.Failure)
            std::rethrow_exception(reader.Failure);
        throw EBookmarkError("This is not a bookmark file.");
    case THtmlRead::TooHard:
        throw EBookmarkError("The bookmark file is not one any browser writes: its markup is "
                             "too tangled to be read.");
    }
    if (::strcasecmp(reader.DoctypeName.c_str(), "netscape-bookmark-file-1") != 0 &&
        !reader.FoundBookmarks())
        throw EBookmarkError("This is not a bookmark file.");
    if (EndsInsideMarkup(text))
        throw EBookmarkError("The bookmark file ends early; it may have been cut short.");
    return std::move(reader.Tree);
}
