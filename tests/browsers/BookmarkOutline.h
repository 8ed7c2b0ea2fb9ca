#pragma once

// A bookmark tree as text, one line per node, two blanks a level: "+ Title @added" for a folder,
// "- Title <address> @added" for a link, then " #tags" and " {description}" when there are any.
// A test compares the whole outline, so every name, address, date and place in the tree counts.

#include "browsers/BookmarkTree.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace mosswick::test {

inline std::string Outline(const TBookmarkTree& Tree, std::size_t Root = TBookmarkTree::Root) {
    std::string text;
    const int base = Tree[Root].Depth + 1;
    WalkBookmarks(Tree, Root, [&](std::size_t Index) {
        const TBookmark& node = Tree[Index];
        text += std::string(2 * static_cast<std::size_t>(node.Depth - base), ' ');
        if (node.Kind == TBookmarkKind::Folder)
            text += "+ " + node.Title;
        else
            text += "- " + node.Title + " <" + node.Address + ">";
        text += " @" + std::to_string(node.Added);
        if (!node.Tags.empty())
            text += " #" + node.Tags;
        if (!node.Description.empty())
            text += " {" + node.Description + "}";
        text += "\n";
    });
    return text;
}

// A committed sample file of the browsers' formats (CTest names the source folder).
inline std::string FixturePath(const std::string& Name) {
    const char* source = std::getenv("MOSSWICK_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/browsers/fixtures/" + Name;
}

inline std::string ReadFixture(const std::string& Name) {
    return readBytes(FixturePath(Name));
}

// The names of what Folder holds, sorted: what an import or a first start left there.
inline std::vector<std::string> Names(const std::string& Folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace mosswick::test
