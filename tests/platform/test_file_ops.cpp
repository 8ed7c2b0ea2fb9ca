// Renaming that never replaces, and deleting into the freedesktop trash. The shared test main
// points XDG_DATA_HOME (and so the trash) at a private folder on the same file system as the
// test's files.
#include "platform/FileOps.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using mosswick::test::readBytes;
using mosswick::test::TempFolder;

namespace {

// The rows run in order on one folder and build on each other: link.url becomes a/renamed.url,
// then b/link.url, and only then is tried against a/other.url. Moving or removing a row changes
// what the later ones find.
TEST(RenameNoReplace, NeverReplacesAnExistingItem) {
    TempFolder folder;
    const struct {
        const char* what;
        std::string from;
        std::string to;
        bool ok;
    } cases[] = {
        {"file to a free name", "a/link.url", "a/renamed.url", true},
        {"file into another folder", "a/renamed.url", "b/link.url", true},
        {"folder to a free name", "c", "d", true},
        {"file onto a file", "b/link.url", "a/other.url", false},
        {"folder onto an empty folder", "d", "empty", false},
        {"folder onto a file", "d", "a/other.url", false},
        {"missing item", "a/none.url", "a/new.url", false},
    };
    folder.createFile("a/link.url", "link");
    folder.createFile("a/other.url", "other");
    folder.createFile("c/inside.url", "inside");
    folder.createDir("b");
    folder.createDir("empty");
    for (const auto& c : cases) {
        const std::string from = folder.pathOf(c.from);
        const std::string to = folder.pathOf(c.to);
        // Taken before the call, because after a successful rename the target exists in any case.
        // For the missing item it is false, which skips the check that the source is still there.
        const bool hadTarget = fs::exists(to);
        const TFileOpResult result = RenameNoReplace(from, to);
        EXPECT_EQ(result.Ok, c.ok) << c.what << ": " << result.Message;
        // A message is present exactly when the rename failed.
        EXPECT_EQ(result.Message.empty(), c.ok) << c.what;
        if (!c.ok && hadTarget) {
            EXPECT_TRUE(fs::exists(from)) << c.what;
        }
    }
    EXPECT_EQ(folder.readFile("b/link.url"), "link");
    EXPECT_EQ(folder.readFile("a/other.url"), "other");
    EXPECT_EQ(folder.readFile("d/inside.url"), "inside");
    // A plain POSIX rename lets a folder replace an empty one, so this row fails unless the call
    // refuses that explicitly.
    EXPECT_TRUE(fs::is_empty(folder.pathOf("empty")));
}

// Only folder_ is new for each test; the trash belongs to the whole process, so what one test
// leaves there is seen by the next.
class Trash : public ::testing::Test {
protected:
    // XDG_DATA_HOME must be set, since a std::string cannot be built from a null pointer.
    std::string TrashFolder() const { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash"; }
    TempFolder folder_;
};

TEST_F(Trash, ItemsLandInTheTrashWithWhereTheyCameFrom) {
    const std::string file = folder_.createFile("Links/Old.url", "[InternetShortcut]\n");
    folder_.createFile("Sub/Deep/a.url", "a");
    const std::string sub = folder_.pathOf("Sub");

    TFileOpResult result = MoveToTrash(file);
    ASSERT_TRUE(result.Ok) << result.Message;
    result = MoveToTrash(sub);
    ASSERT_TRUE(result.Ok) << result.Message;

    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(sub));
    EXPECT_EQ(readBytes(TrashFolder() + "/files/Old.url"), "[InternetShortcut]\n");
    EXPECT_EQ(readBytes(TrashFolder() + "/files/Sub/Deep/a.url"), "a");
    const std::string info = readBytes(TrashFolder() + "/info/Old.url.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    // The trash format percent-encodes Path, so this plain comparison relies on a temporary path
    // without characters that need escaping. The line break at the end rules out a longer path
    // that merely starts the same.
    EXPECT_NE(info.find("Path=" + file + "\n"), std::string::npos) << info;
    EXPECT_NE(readBytes(TrashFolder() + "/info/Sub.trashinfo").find("Path=" + sub + "\n"),
              std::string::npos);

    // A second item of the same name is kept beside the first, not over it.
    const std::string again = folder_.createFile("Links/Old.url", "second");
    ASSERT_TRUE(MoveToTrash(again).Ok);
    EXPECT_EQ(readBytes(TrashFolder() + "/files/Old.url"), "[InternetShortcut]\n");
    // Three entries: the first Old.url, Sub, and the second Old.url under another name. The exact
    // number needs a trash that was empty when the test began.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(TrashFolder() + "/files"), fs::directory_iterator()),
        3);
}

TEST_F(Trash, FailureLeavesTheItemInPlace) {
    const TFileOpResult missing = MoveToTrash(folder_.pathOf("none.url"));
    EXPECT_FALSE(missing.Ok);
    EXPECT_FALSE(missing.Message.empty());

    // A trash that cannot be made: the item must stay, never be deleted instead.
    const std::string file = folder_.createFile("keep.url", "keep");
    const std::string trash = TrashFolder();
    const std::string aside = trash + ".aside";
    if (fs::exists(trash))
        fs::rename(trash, aside);
    folder_.createFile("placeholder");
    // A regular file now has the name of the trash folder, so no folder can be made there. An
    // earlier trash was moved aside first to free the name.
    fs::copy_file(folder_.pathOf("placeholder"), trash);
    const TFileOpResult result = MoveToTrash(file);
    // The trash is put back before the results are checked, so later tests find it usable. The
    // file has to go first, because a folder cannot be renamed onto it.
    fs::remove(trash);
    if (fs::exists(aside))
        fs::rename(aside, trash);
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Message.empty());
    EXPECT_EQ(readBytes(file), "keep");
}

} // namespace
