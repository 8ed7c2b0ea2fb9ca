#include "datafiles/TreeSnapshot.h"
#include "datafiles/ValueStream.h"
#include "platform/Errors.h"
#include "tests/datafiles/ValueBytes.h"
#include "tests/support/Failures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TreeNodes.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using mosswick::test::AddFolderNode;
using mosswick::test::AddNode;
using mosswick::test::Bytes;
using mosswick::test::ErrorOf;
using mosswick::test::TempFolder;
using mosswick::test::TFileSizeLimit;
using mosswick::test::TTaggedValues;

namespace {

struct TRecord {
    std::int32_t Level;
    std::string Text;
    std::int32_t Image = 0, Selected = 0, Data = 0;
};

std::string SnapshotOf(const std::vector<TRecord>& Records) {
    TMemoryStream stream;
    TWriter writer(stream, 4096);
    writer.WriteListBegin();
    for (const auto& r : Records) {
        writer.WriteInteger(r.Level);
        writer.WriteString(r.Text);
        writer.WriteInteger(r.Image);
        writer.WriteInteger(r.Selected);
        writer.WriteInteger(r.Data);
    }
    writer.WriteListEnd();
    writer.FlushBuffer();
    return stream.Bytes();
}

// The tree in document order, one "level:text/image/selected/data" per node.
std::string Shape(const TMSTreeNodes& Items) {
    std::string out;
    for (const TMSTreeNode* n = Items.GetFirstNode(); n; n = n->GetNext())
        out += std::to_string(n->Level()) + ":" + n->Text() + "/" +
               std::to_string(n->ImageIndex()) + "/" + std::to_string(n->SelectedIndex()) + "/" +
               std::to_string(n->Data()) + " ";
    return out;
}

std::string Saved(const TMSTreeNodes& Items) {
    TMemoryStream stream;
    SaveTreeToStream(Items, stream);
    return stream.Bytes();
}

// Loads Input into Items; the message of the EReadError, or "(none)".
std::string Load(TMSTreeNodes& Items, TMSTreeNode*& RootNode, const std::string& Input) {
    return ErrorOf([&] {
        TMemoryStream stream(Input);
        LoadTreeFromStream(Items, stream, RootNode);
    });
}

} // namespace

TEST(TreeSnapshot, ByteLayout) {
    TMSTreeNodes items;
    EXPECT_EQ(Saved(items), Bytes({0x01, 0x00}));

    TMSTreeNode* top = AddFolderNode(items, nullptr, "F");
    AddNode(items, top, "a", 1, 1);
    const std::string expected =
        Bytes({0x01, 0x02, 0x00, 0x06, 0x01, 0x46, 0x02, 0x05, 0x02, 0x06, 0x02, 0x00,
               0x02, 0x01, 0x06, 0x01, 0x61, 0x02, 0x01, 0x02, 0x01, 0x02, 0x00, 0x00});
    EXPECT_EQ(Saved(items), expected);

    TMSTreeNodes loaded;
    TMSTreeNode* root = nullptr;
    EXPECT_EQ(Load(loaded, root, expected), "(none)");
    EXPECT_EQ(Shape(loaded), "0:F/5/6/0 1:a/1/1/0 ");
    EXPECT_EQ(root, loaded.GetFirstNode());

    EXPECT_EQ(Load(loaded, root, Bytes({0x01, 0x00})), "(none)");
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_EQ(root, nullptr);
}

TEST(TreeSnapshot, RoundTripThroughTheFile) {
    TempFolder dir;
    TMSTreeNodes items;
    TMSTreeNode* top = items.Add(nullptr, "/home/me/Favorites");
    top->SetImageIndex(5), top->SetSelectedIndex(6);
    TMSTreeNode* media = items.AddChild(top, "M\xC3\xA9"
                                             "dia");
    media->SetImageIndex(5), media->SetSelectedIndex(6);
    media->SetExpanded(true);
    TMSTreeNode* news = items.AddChild(media, "News");
    news->SetImageIndex(5), news->SetSelectedIndex(6);
    items.AddChild(news, ""); // placeholder of a folder not listed yet
    TMSTreeNode* checking = items.AddChild(media, "Checking");
    checking->SetImageIndex(8), checking->SetSelectedIndex(8);
    TMSTreeNode* broken = items.AddChild(top, std::string(300, 'b'));
    broken->SetImageIndex(2), broken->SetSelectedIndex(2), broken->SetData(-70000);

    const std::string file = dir.pathOf("mosswick_sv.txt");
    SaveSnapshotFile(items, file);
    TMSTreeNodes loaded;
    TMSTreeNode* root = nullptr;
    ASSERT_TRUE(LoadSnapshotFile(loaded, file, root));
    EXPECT_EQ(Shape(loaded), Shape(items));
    EXPECT_EQ(root, loaded.GetFirstNode());
    EXPECT_EQ(loaded.UpdateCount(), 0);
    for (const TMSTreeNode* n = loaded.GetFirstNode(); n; n = n->GetNext())
        EXPECT_FALSE(n->Expanded()) << n->Text();
}

TEST(TreeSnapshot, RebuildByLevel) {
    const struct {
        const char* Name;
        std::vector<std::int32_t> Levels;
        std::string Shape;
    } cases[] = {
        {"nested folders", {0, 1, 2, 3, 4, 4}, "0:n0 1:n1 2:n2 3:n3 4:n4 4:n5 "},
        {"jump of two", {0, 1, 3}, "0:n0 1:n1 2:n2 "},
        {"back to the top", {0, 1, 1, 0}, "0:n0 1:n1 1:n2 0:n3 "},
        {"first level ignored", {7, 0, 1}, "0:n0 0:n1 1:n2 "},
        {"huge jumps", {0, 2147483647, 2147483647, 1}, "0:n0 1:n1 2:n2 1:n3 "},
        {"below zero", {0, 1, -2147483647 - 1, 3}, "0:n0 1:n1 0:n2 1:n3 "},
        {"up two levels", {0, 1, 2, 3, 1, 2}, "0:n0 1:n1 2:n2 3:n3 1:n4 2:n5 "},
    };
    for (const auto& c : cases) {
        std::vector<TRecord> records;
        for (const std::int32_t level : c.Levels)
            records.push_back({level, "n" + std::to_string(records.size())});
        TMSTreeNodes items;
        TMSTreeNode* root = nullptr;
        EXPECT_EQ(Load(items, root, SnapshotOf(records)), "(none)") << c.Name;
        std::string shape;
        for (const TMSTreeNode* n = items.GetFirstNode(); n; n = n->GetNext())
            shape += std::to_string(n->Level()) + ":" + n->Text() + " ";
        EXPECT_EQ(shape, c.Shape) << c.Name;
        EXPECT_EQ(root, items.GetFirstNode()) << c.Name;
    }
}

TEST(TreeSnapshot, CutAnywhereKeepsTheNodesReadSoFar) {
    const std::vector<TRecord> records = {
        {0, "top", 5, 6, 0}, {1, "a", 1, 1, 0}, {1, "bb", 2, 2, 9}};
    const std::string complete = SnapshotOf(records);
    // A node exists once its level is in: the list start, the records before, two level bytes.
    std::vector<std::size_t> nodeFrom;
    for (std::size_t k = 0; k < records.size(); ++k)
        nodeFrom.push_back(SnapshotOf({records.begin(), records.begin() + k}).size() - 1 + 2);
    for (std::size_t cut = 0; cut < complete.size(); ++cut) {
        TMSTreeNodes items;
        items.Add(nullptr, "old tree");
        TMSTreeNode* root = items.GetFirstNode();
        EXPECT_EQ(Load(items, root, complete.substr(0, cut)), "Stream read error") << cut;
        const auto nodes = std::count_if(nodeFrom.begin(), nodeFrom.end(),
                                         [&](std::size_t from) { return cut >= from; });
        EXPECT_EQ(items.Count(), nodes) << cut;
        EXPECT_EQ(root, items.GetFirstNode()) << cut;
        EXPECT_EQ(items.UpdateCount(), 0);
    }
}

TEST(TreeSnapshot, WrongKindOfValue) {
    const struct {
        const char* Name;
        std::string Input;
        int Nodes;
    } cases[] = {
        {"no list start", Bytes({0x02, 0x00, 0x00}), 0},
        {"level is a text", Bytes({0x01, 0x06, 0x00}), 0},
        {"text is an integer", Bytes({0x01, 0x02, 0x00, 0x02, 0x00}), 1},
        {"image is a text", Bytes({0x01, 0x02, 0x00, 0x06, 0x00, 0x06, 0x00}), 1},
        {"unknown tag", Bytes({0x01, 0x02, 0x00, 0x06, 0x00, 0x02, 0, 0x02, 0, 0x02, 0, 0x07}), 1},
    };
    for (const auto& c : cases) {
        TMSTreeNodes items;
        TMSTreeNode* root = nullptr;
        EXPECT_EQ(Load(items, root, c.Input), "Invalid property value") << c.Name;
        EXPECT_EQ(items.Count(), c.Nodes) << c.Name;
    }
}

TEST(TreeSnapshot, HundredThousandLevels) {
    std::vector<TRecord> records;
    for (int level = 0; level < 100000; ++level)
        records.push_back({level, "f", 5, 6, 0});
    const std::string input = SnapshotOf(records);
    TMSTreeNodes items;
    TMSTreeNode* root = nullptr;
    ASSERT_EQ(Load(items, root, input), "(none)");
    EXPECT_EQ(items.Count(), 100000);
    EXPECT_EQ(Saved(items), input);
}

TEST(TreeSnapshot, LoadFileOnlyWhenThere) {
    TempFolder dir;
    TMSTreeNodes items;
    TMSTreeNode* root = items.Add(nullptr, "kept");
    EXPECT_FALSE(LoadSnapshotFile(items, dir.pathOf("none.txt"), root));
    EXPECT_FALSE(LoadSnapshotFile(items, dir.createDir("folder.txt"), root));
    EXPECT_EQ(Shape(items), "0:kept/0/0/0 ");

    const std::string empty = dir.createFile("mosswick_sv.txt");
    EXPECT_EQ(ErrorOf([&] { LoadSnapshotFile(items, empty, root); }), "Stream read error");
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(root, nullptr);
}

TEST(TreeSnapshot, FailedSaveKeepsTheOldFile) {
    TempFolder dir;
    const std::string file = dir.pathOf("mosswick_sv.txt");
    TMSTreeNodes items;
    items.Add(nullptr, "old");
    SaveSnapshotFile(items, file);
    const std::string before = dir.readFile("mosswick_sv.txt");
    for (int i = 0; i < 5000; ++i)
        items.AddChild(items.GetFirstNode(), "link number " + std::to_string(i));

    {
        const TFileSizeLimit full(8192); // the disk fills up half way
        EXPECT_THROW(SaveSnapshotFile(items, file), EFCreateError);
    }
    EXPECT_EQ(dir.readFile("mosswick_sv.txt"), before);

    const std::string folder = dir.createDir("folder_sv.txt");
    EXPECT_EQ(ErrorOf<EFCreateError>([&] { SaveSnapshotFile(items, folder); }),
              "Cannot create file \"" + folder + "\". Is a directory");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(TreeSnapshot, WrongTagAnywhere) {
    TTaggedValues values;
    values.Next().WriteListBegin();
    for (const auto& r : std::vector<TRecord>{{0, "top", 5, 6, 0}, {1, "\xC3\xA9", 1, 1, 70000}}) {
        values.Next().WriteInteger(r.Level);
        values.Next().WriteString(r.Text);
        values.Next().WriteInteger(r.Image);
        values.Next().WriteInteger(r.Selected);
        values.Next().WriteInteger(r.Data);
    }
    values.Next().WriteListEnd();
    const std::vector<std::string> inputs = values.WithEachTagBroken();
    for (std::size_t value = 0; value < inputs.size(); ++value) {
        SCOPED_TRACE(value);
        const std::string& input = inputs[value];
        TMSTreeNodes items;
        TMSTreeNode* root = nullptr;
        EXPECT_EQ(Load(items, root, input), "Invalid property value");
        EXPECT_EQ(root, items.GetFirstNode());
    }
}
