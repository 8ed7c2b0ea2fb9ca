/*
 * Builds, walks and measures a bookmark tree kept in one flat table, and turns dates from other
 * formats into seconds since 1970. Nodes are only appended, so a child's index is always higher
 * than its parent's, and an index stays good while the table grows, unlike a reference to a node.
 * Readers add folders through AddReadFolder, which holds the depth limit; AddFolder itself sets
 * none.
 */
#include "browsers/BookmarkTree.h"

#include <charconv>
#include <limits>

TBookmarkTree::TBookmarkTree() {
    FNodes.emplace_back();
}

std::size_t TBookmarkTree::Add(std::size_t Parent, TBookmarkKind Kind, std::string Title) {
    const std::size_t index = FNodes.size();
    // Growing the table may move every node, so this reference is taken after the growth and
    // Parent is looked up afresh below. Parent must already be in the table.
    TBookmark& node = FNodes.emplace_back();
    node.Kind = Kind;
    node.Title = std::move(Title);
    node.Parent = Parent;
    node.Depth = FNodes[Parent].Depth + 1;
    FNodes[Parent].Children.push_back(index);
    return index;
}

std::size_t TBookmarkTree::AddFolder(std::size_t Parent, std::string Title) {
    return Add(Parent, TBookmarkKind::Folder, std::move(Title));
}

std::size_t TBookmarkTree::AddLink(std::size_t Parent, std::string Title, std::string Address) {
    const std::size_t index = Add(Parent, TBookmarkKind::Link, std::move(Title));
    FNodes[index].Address = std::move(Address);
    return index;
}

std::size_t TBookmarkTree::LinkCount() const {
    std::size_t count = 0;
    for (const TBookmark& node : FNodes)
        count += node.Kind == TBookmarkKind::Link;
    return count;
}

std::size_t TBookmarkTree::FolderCount() const {
    // The root is a folder too, hence the 1: six nodes with three links give 6 - 1 - 3 = 2
    // folders.
    return FNodes.size() - 1 - LinkCount();
}

void WalkBookmarks(const TBookmarkTree& Tree, std::size_t Root,
                   const std::function<void(std::size_t Node)>& Enter,
                   const std::function<void(std::size_t Folder)>& Leave) {
    // Each level holds a folder and how many of its children have been entered.
    std::vector<std::pair<std::size_t, std::size_t>> levels{{Root, 0}};
    while (!levels.empty()) {
        // References into the top level, so that next++ below is remembered when the walk comes
        // back from a sub-folder.
        auto& [folder, next] = levels.back();
        const std::vector<std::size_t>& children = Tree[folder].Children;
        if (next == children.size()) {
            if (Leave)
                Leave(folder);
            levels.pop_back();
            continue;
        }
        const std::size_t child = children[next++];
        Enter(child);
        if (Tree[child].Kind == TBookmarkKind::Folder)
            levels.emplace_back(child, 0); // invalidates folder and next
    }
}

std::string SizeLimitText(std::size_t Bytes) {
    return Bytes >= (1u << 20) ? std::to_string(Bytes >> 20) + " MB"
                               : std::to_string(Bytes >> 10) + " KB";
}

std::string TooDeepMessage() {
    return "The bookmarks are nested more than " + std::to_string(MaxFolderDepth) +
           " folders deep, deeper than Mosswick takes them.";
}

std::size_t AddReadFolder(TBookmarkTree& Tree, std::size_t Parent, std::string Title) {
    // A parent at depth 99 still takes a folder, which lands at 100; a parent at 100 does not.
    if (Tree[Parent].Depth >= MaxFolderDepth)
        throw EBookmarkError(TooDeepMessage());
    return Tree.AddFolder(Parent, std::move(Title));
}

TBookmarkTime BookmarkTimeFromText(std::string_view Text) {
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    std::int64_t value = 0;
    // from_chars skips no blanks, hence the loop above, and stops at the first character that is
    // no digit, so "1700000000x" still gives 1700000000.
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end == Text.data() || value <= 0)
        return 0;
    // Seconds reach 1e11 only in the year 5138; larger numbers are finer units.
    constexpr std::int64_t SecondsCeiling = 100'000'000'000;
    // 1'700'000'000'000'000 is taken as microseconds and 1'700'000'000'000 as milliseconds; both
    // give 1'700'000'000.
    if (value >= SecondsCeiling * 1000)
        return value / 1'000'000;
    if (value >= SecondsCeiling)
        return value / 1000;
    return value;
}

TBookmarkTime TimeFromMicrosecondsSince1601(std::int64_t Microseconds) {
    constexpr std::int64_t SecondsFrom1601To1970 = 11'644'473'600;
    if (Microseconds <= 0)
        return 0;
    // 13'344'473'600'000'000 becomes 13'344'473'600 - 11'644'473'600 = 1'700'000'000. Dates before
    // 1970 come out negative and count as not known.
    const std::int64_t seconds = Microseconds / 1'000'000 - SecondsFrom1601To1970;
    return seconds > 0 ? seconds : 0;
}
