#include "datafiles/StatusFile.h"
#include "datafiles/ValueStream.h"
#include "platform/Errors.h"
#include "tests/datafiles/ValueBytes.h"
#include "tests/support/Failures.h"
#include "tests/support/TempFolder.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using mosswick::test::Bytes;
using mosswick::test::ErrorOf;
using mosswick::test::TempFolder;
using mosswick::test::TFileSizeLimit;
using mosswick::test::TTaggedValues;

namespace {

using TEntryList = std::vector<std::pair<std::string, std::int32_t>>;

std::string Encoded(const TCheckResults& Results) {
    TMemoryStream stream;
    WriteCheckResults(Results, stream);
    return stream.Bytes();
}

TEntryList EntriesOf(const TCheckResults& Results) {
    return {Results.begin(), Results.end()};
}

// Loads Input into Results; the message of the error, or "(none)".
std::string Load(TCheckResults& Results, const std::string& Input) {
    return ErrorOf([&] {
        TMemoryStream stream(Input);
        ReadCheckResults(Results, stream);
    });
}

} // namespace

TEST(StatusFile, ByteLayout) {
    TCheckResults results;
    EXPECT_EQ(Encoded(results), Bytes({0x01, 0x02, 0x00, 0x00}));
    results.Record("\\A.url", 1);
    EXPECT_EQ(Encoded(results), Bytes({0x01, 0x02, 0x01, 0x06, 0x06, 0x5C, 0x41, 0x2E, 0x75, 0x72,
                                       0x6C, 0x02, 0x01, 0x00}));
    results.Record("\\Caf\xC3\xA9.url", 2);
    EXPECT_EQ(Encoded(results).substr(13, 17),
              Bytes({0x14, 10, 0, 0, 0}) + "\\Caf\xC3\xA9.url" + Bytes({0x02, 0x02}));
    for (int i = 0; i < 198; ++i)
        results.Record("\\" + std::to_string(i), 3);
    EXPECT_EQ(Encoded(results).substr(0, 4), Bytes({0x01, 0x03, 0xC8, 0x00}));
}

TEST(StatusFile, RoundTripThroughTheFile) {
    TempFolder dir;
    const std::string file = dir.pathOf("mosswick_st.txt");
    TCheckResults saved;
    saved.Record("\\News\\Daily.url", 1);
    saved.Record("\\Caf\xC3\xA9\\\xE2\x82\xAC.url", 2);
    saved.Record("\\odd \xFF name.url", 3);
    saved.Record("\\" + std::string(300, 'L') + ".url", 8);
    saved.Record("\\negative.url", -70000);
    SaveCheckResults(saved, file);

    TCheckResults loaded;
    LoadCheckResults(loaded, file);
    EXPECT_EQ(EntriesOf(loaded), EntriesOf(saved));

    // The empty list survives the trip as well, replacing the old file.
    SaveCheckResults(TCheckResults(), file);
    EXPECT_EQ(dir.readFile("mosswick_st.txt"), Bytes({0x01, 0x02, 0x00, 0x00}));
    TCheckResults empty;
    LoadCheckResults(empty, file);
    EXPECT_EQ(empty.Count(), 0);
}

TEST(StatusFile, NothingThereMeansNothingLoaded) {
    TempFolder dir;
    TCheckResults results;
    results.Record("\\kept.url", 1);
    LoadCheckResults(results, dir.pathOf("none.txt"));
    dir.createDir("folder.txt");
    LoadCheckResults(results, dir.pathOf("folder.txt"));
    ASSERT_EQ(::mkfifo(dir.pathOf("pipe.txt").c_str(), 0600), 0);
    LoadCheckResults(results, dir.pathOf("pipe.txt"));
    EXPECT_EQ(ErrorOf<EFOpenError>([&] { TFileStream open(dir.pathOf("pipe.txt")); }),
              "Cannot open file \"" + dir.pathOf("pipe.txt") + "\". Invalid argument");
    EXPECT_EQ(EntriesOf(results), (TEntryList{{"\\kept.url", 1}}));
}

TEST(StatusFile, ZeroByteFile) {
    TempFolder dir;
    const std::string file = dir.createFile("mosswick_st.txt");
    TCheckResults results;
    EXPECT_EQ(ErrorOf<EReadError>([&] { LoadCheckResults(results, file); }), "Stream read error");
    EXPECT_EQ(results.Count(), 0);
}

TEST(StatusFile, FirstOfTwoEqualKeysWins) {
    TCheckResults results;
    EXPECT_EQ(Load(results, Bytes({1, 2, 3, 6, 1, 'a', 2, 2, 6, 1, 'A', 2, 1, 6, 1, 'a', 2, 1, 0})),
              "(none)");
    EXPECT_EQ(EntriesOf(results), (TEntryList{{"a", 2}}));
}

TEST(StatusFile, MalformedLists) {
    const std::string two = Bytes({6, 1, 'a', 2, 1, 6, 1, 'b', 2, 2});
    const struct {
        const char* Name;
        std::string Input;
        std::string Error;
        TEntryList Kept;
    } cases[] = {
        {"no list start", Bytes({2, 0, 0}), "Invalid property value", {}},
        {"count is a text", Bytes({1, 6, 0, 0}), "Invalid property value", {}},
        {"key is an integer", Bytes({1, 2, 1, 2, 1, 2, 1, 0}), "Invalid property value", {}},
        {"value is a text", Bytes({1, 2, 1, 6, 1, 'a', 6, 0, 0}), "Invalid property value", {}},
        {"count too small",
         Bytes({1, 2, 1}) + two + Bytes({0}),
         "Invalid property value",
         {{"a", 1}}},
        {"count too large",
         Bytes({1, 2, 3}) + two + Bytes({0}),
         "Invalid property value",
         {{"a", 1}, {"b", 2}}},
        {"count 2^31-1",
         Bytes({1, 4, 0xFF, 0xFF, 0xFF, 0x7F}) + two + Bytes({0}),
         "Invalid property value",
         {{"a", 1}, {"b", 2}}},
        {"negative count", Bytes({1, 2, 0xFF, 0}), "(none)", {}},
        {"key longer than the file",
         Bytes({1, 2, 1, 0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 2, 1, 0}),
         "Stream read error",
         {}},
        {"something after the list", Bytes({1, 2, 0, 0, 0xFF}), "(none)", {}},
    };
    for (const auto& c : cases) {
        TCheckResults results;
        EXPECT_EQ(Load(results, c.Input), c.Error) << c.Name;
        EXPECT_EQ(EntriesOf(results), c.Kept) << c.Name;
    }
}

TEST(StatusFile, CutAnywhereKeepsTheEntriesBefore) {
    TCheckResults saved;
    for (const char* key : {"\\a.url", "\\b.url", "\\c.url"})
        saved.Record(key, 1);
    const std::string complete = Encoded(saved);
    for (std::size_t cut = 0; cut < complete.size(); ++cut) {
        TCheckResults results;
        EXPECT_EQ(Load(results, complete.substr(0, cut)), "Stream read error") << cut;
        // Entry n is complete once its value's two bytes are in: 3 + 10 n bytes.
        const int whole = cut < 3 ? 0 : static_cast<int>((cut - 3) / 10);
        EXPECT_EQ(results.Count(), whole) << cut;
    }
}

TEST(StatusFile, FailedSaveKeepsTheOldFile) {
    TempFolder dir;
    const std::string file = dir.pathOf("mosswick_st.txt");
    TCheckResults old;
    old.Record("\\old.url", 1);
    SaveCheckResults(old, file);
    const std::string before = dir.readFile("mosswick_st.txt");

    TCheckResults big;
    for (int i = 0; i < 5000; ++i)
        big.Record("\\folder\\link number " + std::to_string(i) + ".url", 2);
    std::string error;
    {
        const TFileSizeLimit full(8192); // the disk fills up half way
        error = ErrorOf<EFCreateError>([&] { SaveCheckResults(big, file); });
    }

    EXPECT_EQ(error, "Cannot create file \"" + file + "\". File too large");
    EXPECT_EQ(dir.readFile("mosswick_st.txt"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(StatusFile, FolderInTheWay) {
    TempFolder dir;
    const std::string folder = dir.createDir("mosswick_st.txt");
    EXPECT_EQ(ErrorOf<EFCreateError>([&] { SaveCheckResults(TCheckResults(), folder); }),
              "Cannot create file \"" + folder + "\". Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(StatusFile, UnreadableFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder dir;
    const std::string file = dir.createFile("mosswick_st.txt", Bytes({1, 2, 0, 0}));
    std::filesystem::permissions(file, std::filesystem::perms::none);
    TCheckResults results;
    EXPECT_EQ(ErrorOf<EFOpenError>([&] { LoadCheckResults(results, file); }),
              "Cannot open file \"" + file + "\". Permission denied");
}

TEST(StatusFile, WrongTagAnywhere) {
    TTaggedValues values;
    values.Next().WriteListBegin();
    values.Next().WriteInteger(2);
    for (const char* key : {"\\a.url", "\\Caf\xC3\xA9.url"}) {
        values.Next().WriteString(key);
        values.Next().WriteInteger(300);
    }
    values.Next().WriteListEnd();
    const std::vector<std::string> inputs = values.WithEachTagBroken();
    for (std::size_t value = 0; value < inputs.size(); ++value) {
        SCOPED_TRACE(value);
        const std::string& input = inputs[value];
        TCheckResults results;
        EXPECT_EQ(Load(results, input), "Invalid property value");
    }
}
