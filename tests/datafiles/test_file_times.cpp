// Times read from the history file and the reasons file: only those from 1970 to the end of the
// year 9999 are taken. Any other makes the file unreadable, as other damage does, and the words
// that show a time say nothing of one out of that range rather than work a date out of it.

#include "core/VerdictWords.h"
#include "datafiles/HistoryFile.h"
#include "datafiles/ReasonsFile.h"
#include "platform/Errors.h"
#include "tests/support/UtcClock.h"

#include <charconv>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr std::int64_t Nov3 = 1762128000; // 3 Nov 2025 UTC

const struct {
    const char* What;
    std::string Field; // as the file holds it
    bool Taken;
} BoundaryTimes[] = {
    {"1969-12-31 23:59:59", "-1", false},
    {"1970-01-01 00:00:00, the time not known", "0", true},
    {"1970-01-01 00:00:01", "1", true},
    {"9999-12-31 23:59:59", "253402300799", true},
    {"10000-01-01 00:00:00", "253402300800", false},
    {"a year past the largest int", "67768036160177304", false},
    {"the largest 64-bit number", std::to_string(std::numeric_limits<std::int64_t>::max()), false},
    {"the smallest 64-bit number", std::to_string(std::numeric_limits<std::int64_t>::min()), false},
    {"past 64 bits", "9223372036854775808", false},
};

std::optional<std::int64_t> Number(const std::string& Field) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(Field.data(), Field.data() + Field.size(), value);
    if (error != std::errc() || end != Field.data() + Field.size())
        return std::nullopt;
    return value;
}

using FileTimes = mosswick::test::UtcClock;

TEST_F(FileTimes, TheLoadersTakeOnlyTimesFrom1970ToTheYear9999) {
    const std::string history = std::string(HistoryFileHeader) + "\n";
    const std::string reasons = std::string(ReasonsFileHeader) + "\n";
    const std::string good = std::to_string(Nov3);
    for (const auto& t : BoundaryTimes) {
        SCOPED_TRACE(t.What);
        // Each of the history's three times in turn, the others sound.
        for (int field = 0; field < 3; ++field) {
            SCOPED_TRACE(field);
            const std::string since = field == 0 ? t.Field : good;
            const std::string worked = field == 1 ? t.Field : good;
            const std::string checked = field == 2 ? t.Field : good;
            const std::string text =
                history + "\\a.url\t2\t" + since + "\t4\t" + worked + "\t" + checked + "\n";
            if (!t.Taken) {
                EXPECT_THROW(ParseHistory(text), EReadError);
                continue;
            }
            const TLinkHistory read = ParseHistory(text);
            const TLinkHistoryEntry* entry = read.LookUp("\\a.url");
            ASSERT_NE(entry, nullptr);
            const std::int64_t times[] = {entry->Since, entry->LastWorked, entry->LastChecked};
            EXPECT_EQ(times[field], Number(t.Field));
            EXPECT_EQ(FormatHistory(read), text);
        }
        const std::string text = reasons + "\\a.url\t1\t404\tNot Found\t\t\t0\t" + t.Field + "\t\n";
        if (!t.Taken) {
            EXPECT_THROW(ParseReasons(text), EReadError);
            continue;
        }
        const TCheckReasons read = ParseReasons(text);
        ASSERT_NE(read.LookUp("\\a.url"), nullptr);
        EXPECT_EQ(read.LookUp("\\a.url")->CheckedAt, Number(t.Field));
        EXPECT_EQ(FormatReasons(read), text);
    }
}

// The words are reached by times of the clock as well as of the files: they hold on their own.
TEST_F(FileTimes, TheWordsShowNoTimeOutOfRange) {
    for (const auto& t : BoundaryTimes) {
        SCOPED_TRACE(t.What);
        const std::optional<std::int64_t> when = Number(t.Field);
        if (!when)
            continue;
        const bool known = t.Taken && *when > 0;
        EXPECT_EQ(!DayText(*when).empty(), known) << DayText(*when);
        EXPECT_EQ(!HistoryText({TLinkOutcome::loBroken, *when, 2, 0, *when}).empty(), known);
        EXPECT_EQ(!CheckTimeText(*when).empty(), t.Taken) << CheckTimeText(*when);
    }
    EXPECT_EQ(HistoryText({TLinkOutcome::loBroken, 253402300799, 2, 0, 0}),
              "broken since 31 Dec 9999 (2 checks in a row)");
    EXPECT_EQ(CheckTimeText(253402300799), "9999-12-31 23:59");
    EXPECT_EQ(DayText(1), "1 Jan 1970");
}

} // namespace
