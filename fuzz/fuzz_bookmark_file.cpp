// A bookmark file, as any program or person may have written it: the reader either gives a tree
// of well-formed UTF-8 no deeper than the import takes, or one clear error; it never crashes,
// hangs or aborts, whatever the bytes.
#include "browsers/NetscapeFile.h"
#include "browsers/Utf8Text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Require(bool Condition, const char* What) {
    if (!Condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", What);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    TBookmarkTree tree;
    try {
        tree = ReadNetscapeFile(bytes, {}, 64u << 20);
    } catch (const EBookmarkError& error) {
        Require(*error.what() != '\0', "an error without a message");
        return 0;
    }
    for (std::size_t node = 1; node < tree.Size(); ++node) {
        const TBookmark& bookmark = tree[node];
        Require(IsValidUtf8(bookmark.Title) && IsValidUtf8(bookmark.Address) &&
                    IsValidUtf8(bookmark.Description) && IsValidUtf8(bookmark.Tags),
                "a text read is not UTF-8");
        Require(bookmark.Depth >= 1 && bookmark.Depth <= MaxFolderDepth + 1,
                "a bookmark deeper than the readers build");
    }
    return 0;
}
