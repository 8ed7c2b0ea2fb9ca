#include "browsers/NetscapeFile.h"
#include "datafiles/Utf8Escape.h"

#include <algorithm>

namespace {

// Text safe inside an element and inside a double-quoted attribute alike. The file says it is
// UTF-8, so a byte that is not (a file name from a system with another code page) goes in the
// reversible form that the import reads back as the same byte.
void AppendEscaped(std::string& Out, std::string_view Text) {
    for (const char c : Utf8Escaped(Text)) {
        switch (c) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += "&quot;";
            break;
        case '\'':
            Out += "&#39;";
            break;
        default:
            Out += c;
        }
    }
}

void AppendAttribute(std::string& Out, const char* Name, std::string_view Value) {
    Out += ' ';
    Out += Name;
    Out += "=\"";
    AppendEscaped(Out, Value);
    Out += '"';
}

void AppendTimes(std::string& Out, const TBookmark& Bookmark) {
    if (Bookmark.Added > 0)
        AppendAttribute(Out, "ADD_DATE", std::to_string(Bookmark.Added));
    if (Bookmark.Modified > 0)
        AppendAttribute(Out, "LAST_MODIFIED", std::to_string(Bookmark.Modified));
}

// Four blanks a level, as browsers indent; a very deep tree stops indenting further rather
// than let the blanks grow with the square of its depth.
void AppendIndent(std::string& Out, int Depth) {
    Out.append(4 * static_cast<std::size_t>(std::min(Depth, 32)), ' ');
}

void AppendDescription(std::string& Out, const TBookmark& Bookmark) {
    if (Bookmark.Description.empty())
        return;
    Out += "<DD>";
    AppendEscaped(Out, Bookmark.Description);
    Out += '\n';
}

} // namespace

std::string NetscapeFileText(const TBookmarkTree& Tree) {
    std::string out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                      "<TITLE>Bookmarks</TITLE>\n"
                      "<H1>Bookmarks</H1>\n"
                      "<DL><p>\n";
    out.reserve(Tree.Size() * 96);
    WalkBookmarks(
        Tree, TBookmarkTree::Root,
        [&](std::size_t Index) {
            const TBookmark& bookmark = Tree[Index];
            AppendIndent(out, bookmark.Depth);
            if (bookmark.Kind == TBookmarkKind::Folder) {
                out += "<DT><H3";
                AppendTimes(out, bookmark);
                out += '>';
                AppendEscaped(out, bookmark.Title);
                out += "</H3>\n";
                AppendDescription(out, bookmark);
                AppendIndent(out, bookmark.Depth);
                out += "<DL><p>\n";
                return;
            }
            out += "<DT><A";
            AppendAttribute(out, "HREF", bookmark.Address);
            AppendTimes(out, bookmark);
            if (!bookmark.Tags.empty())
                AppendAttribute(out, "TAGS", bookmark.Tags);
            out += '>';
            AppendEscaped(out, bookmark.Title);
            out += "</A>\n";
            AppendDescription(out, bookmark);
        },
        [&](std::size_t Folder) {
            AppendIndent(out, Tree[Folder].Depth);
            out += "</DL><p>\n";
        });
    return out;
}
