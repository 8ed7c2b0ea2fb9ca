#pragma once

// A browser's bookmarks as a plain tree, whatever store they were read from or file they go to:
// folders and links, each with its title and dates, links with their address, description and
// tags. The nodes live in one flat table and name their parent and children by index, so that a
// tree of any depth is built, walked and destroyed without recursion.

#include "platform/Errors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A bookmark file or store that cannot be read as one; the text is what the user reads.
class EBookmarkError : public Exception {
public:
    using Exception::Exception;
};

// Seconds since 1970-01-01 UTC; 0 stands for "not known".
using TBookmarkTime = std::int64_t;

enum class TBookmarkKind { Folder, Link };

struct TBookmark {
    TBookmarkKind Kind = TBookmarkKind::Folder;
    std::string Title;
    std::string Address; // links only
    TBookmarkTime Added = 0;
    TBookmarkTime Modified = 0;
    std::string Description;
    std::string Tags; // comma-separated, as the bookmark file writes them
    std::size_t Parent = 0;
    int Depth = 0;                     // folders above it; the root's children have 1
    std::vector<std::size_t> Children; // in tree order
};

class TBookmarkTree {
public:
    static constexpr std::size_t Root = 0;

    // The root folder alone; it has no title and stands for the file or store itself.
    TBookmarkTree();

    std::size_t AddFolder(std::size_t Parent, std::string Title);
    std::size_t AddLink(std::size_t Parent, std::string Title, std::string Address);

    TBookmark& operator[](std::size_t Index) { return FNodes[Index]; }
    const TBookmark& operator[](std::size_t Index) const { return FNodes[Index]; }
    // Nodes, the root included.
    std::size_t Size() const { return FNodes.size(); }
    void Reserve(std::size_t Nodes) { FNodes.reserve(Nodes); }

    std::size_t LinkCount() const;
    std::size_t FolderCount() const; // the root not counted

private:
    std::size_t Add(std::size_t Parent, TBookmarkKind Kind, std::string Title);

    std::vector<TBookmark> FNodes;
};

// Every node below Root (Root itself not visited) in tree order: a folder before its content.
// Leave, when given, is called for each folder after its content, the root's own last.
void WalkBookmarks(const TBookmarkTree& Tree, std::size_t Root,
                   const std::function<void(std::size_t Node)>& Enter,
                   const std::function<void(std::size_t Folder)>& Leave = {});

// How deep the readers build a tree: a folder below this many levels is refused (with
// EBookmarkError) rather than imported, since its path would outgrow what a file system takes.
inline constexpr int MaxFolderDepth = 100;

// What the user reads about a tree deeper than MaxFolderDepth.
std::string TooDeepMessage();

// A size limit as the user reads it: "256 MB", "64 KB".
std::string SizeLimitText(std::size_t Bytes);

// Adds a folder for a reader: EBookmarkError when it would lie deeper than MaxFolderDepth.
std::size_t AddReadFolder(TBookmarkTree& Tree, std::size_t Parent, std::string Title);

// A date in a bookmark file: seconds since 1970, or, when the number is too large to be that,
// milliseconds or microseconds since 1970 (as some exporters write). Not a number, negative or
// out of range: 0.
TBookmarkTime BookmarkTimeFromText(std::string_view Text);

// Microseconds since 1601-01-01 UTC (Chromium's dates) in seconds since 1970; 0 for 0 or less.
TBookmarkTime TimeFromMicrosecondsSince1601(std::int64_t Microseconds);
