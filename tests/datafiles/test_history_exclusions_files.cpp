// The history file and the exclusions file: what they hold survives a save and a load whatever
// the item paths hold, a file of a later version or with any fault is refused as a whole (and
// named in the error), and one that is not there is no fault.

#include "datafiles/ExclusionsFile.h"
#include "datafiles/HistoryFile.h"
#include "platform/Errors.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mosswick::test::TempFolder;

// Item paths that no line-based file may take at face value.
const std::vector<std::string> HostileKeys = {"\\News\\Daily\t%.url", "\\line\nbreak\r.url",
                                              "\\caf\xC3\xA9\\%41.url", "\\nul\x01\x7F.url"};

TLinkHistoryEntry Entry(TLinkOutcome Outcome, std::int32_t InARow) {
    return {Outcome, 1762128000, InARow, 1761609600, 1762473600};
}

TEST(HistoryFile, RoundTripKeepsEveryFieldOneLinePerRecord) {
    TLinkHistory history;
    for (std::size_t row = 0; row < HostileKeys.size(); ++row)
        history.Record(HostileKeys[row], Entry(static_cast<TLinkOutcome>(1 + row % 4),
                                               static_cast<std::int32_t>(row + 1)));
    const std::string text = FormatHistory(history);
    EXPECT_EQ(text.rfind(std::string(HistoryFileHeader) + "\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + static_cast<int>(HostileKeys.size()));
    const TLinkHistory back = ParseHistory(text);
    EXPECT_EQ(back.Entries(), history.Entries());
    EXPECT_EQ(FormatHistory(back), text);
}

TEST(ExclusionsFile, RoundTripKeepsEveryItemPath) {
    TExclusions exclusions;
    for (const std::string& key : HostileKeys)
        exclusions.Add(key);
    const std::string text = FormatExclusions(exclusions);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + static_cast<int>(HostileKeys.size()));
    const TExclusions back = ParseExclusions(text);
    EXPECT_EQ(back.Keys(), exclusions.Keys());
    EXPECT_EQ(FormatExclusions(back), text);
}

TEST(HistoryFile, AnyFaultRefusesTheWholeFile) {
    const std::string header = std::string(HistoryFileHeader) + "\n";
    const std::string good = "\\a.url\t2\t1762128000\t4\t1761609600\t1762473600\n";
    const struct {
        const char* What;
        std::string Text;
    } cases[] = {
        {"empty", ""},
        {"a later version", "Mosswick link history 2\n" + good},
        {"cut short", header + good.substr(0, good.size() - 1)},
        {"a field short", header + "\\a.url\t2\t1\t4\t1\n"},
        {"a field more", header + "\\a.url\t2\t1\t4\t1\t1\t1\n"},
        {"unknown outcome", header + "\\a.url\t5\t1\t4\t1\t1\n"},
        {"no outcome", header + "\\a.url\t0\t1\t4\t1\t1\n"},
        {"no checks in a row", header + "\\a.url\t2\t1\t0\t1\t1\n"},
        {"a time before 1970", header + "\\a.url\t2\t-5\t4\t1\t1\n"},
        {"not a number", header + "\\a.url\t2\t1x\t4\t1\t1\n"},
        {"too large a count", header + "\\a.url\t2\t1\t99999999999\t1\t1\n"},
        {"empty key", header + "\t2\t1\t4\t1\t1\n"},
        {"bad escape", header + "\\a%G1.url\t2\t1\t4\t1\t1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_THROW(ParseHistory(c.Text), EReadError);
    }
    EXPECT_EQ(ParseHistory(header + good).Count(), 1);
}

TEST(ExclusionsFile, AnyFaultRefusesTheWholeFile) {
    const std::string header = std::string(ExclusionsFileHeader) + "\n";
    for (const std::string& text : std::vector<std::string>{
             std::string(), "Mosswick exclusions 2\n\\a\n", header + "\\a", header + "\\a\tb\n",
             header + "\n", header + "\\a%4\n", std::string("\\a\n")}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseExclusions(text), EReadError);
    }
    EXPECT_EQ(ParseExclusions(header).Count(), 0);
}

// Loading adds to what is known (which wins for the history), a missing file is nothing, and a
// bad file adds nothing, its error naming the file.
TEST(HistoryFile, LoadJoinsKnownEntriesAndABadFileAddsNothing) {
    TempFolder folder;
    const std::string historyPath = folder.pathOf("mosswick_hs.txt");
    const std::string exclusionsPath = folder.pathOf("mosswick_ex.txt");
    TLinkHistory history;
    TExclusions exclusions;
    LoadHistoryFile(history, historyPath);
    LoadExclusionsFile(exclusions, exclusionsPath);
    EXPECT_EQ(history.Count() + exclusions.Count(), 0);

    TLinkHistory saved;
    saved.Record("\\a.url", Entry(TLinkOutcome::loBroken, 3));
    saved.Record("\\b.url", Entry(TLinkOutcome::loWorking, 9));
    SaveHistoryFile(saved, historyPath);
    TExclusions savedExclusions;
    savedExclusions.Add("\\Intranet");
    SaveExclusionsFile(savedExclusions, exclusionsPath);

    history.Record("\\A.URL", Entry(TLinkOutcome::loBlocked, 1));
    exclusions.Add("\\Other.url");
    LoadHistoryFile(history, historyPath);
    LoadExclusionsFile(exclusions, exclusionsPath);
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(history.LookUp("\\a.url")->Outcome, TLinkOutcome::loBlocked);
    EXPECT_EQ(*history.LookUp("\\b.url"), Entry(TLinkOutcome::loWorking, 9));
    EXPECT_EQ(exclusions.Keys(), (TExclusions::TKeys{"\\Intranet", "\\Other.url"}));

    for (const auto& path : {historyPath, exclusionsPath}) {
        folder.createFile(path.substr(path.rfind('/') + 1), "Mosswick something else 1\n");
        TLinkHistory noHistory;
        TExclusions noExclusions;
        try {
            path == historyPath ? LoadHistoryFile(noHistory, path)
                                : LoadExclusionsFile(noExclusions, path);
            ADD_FAILURE() << "a bad file was read";
        } catch (const EReadError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
        }
        EXPECT_EQ(noHistory.Count() + noExclusions.Count(), 0);
    }
}

} // namespace
