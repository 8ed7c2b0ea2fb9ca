/*
 * Turns a link history into tab-separated lines and back. FormatHistory writes the fields in the
 * order in which ParseRecord picks them by index, so the two must change together. Loading goes
 * from ReadTextDataFile through ParseHistory to ParseRecord, and a field out of range ends the
 * whole load with an exception.
 */
#include "datafiles/HistoryFile.h"

#include "core/TimeRange.h"
#include "datafiles/TextRecords.h"
#include "platform/AtomicFile.h"

namespace {

constexpr std::size_t kFieldCount = 6;
constexpr const char* kKind = "history file";

// A time before 1970 or past the year 9999 was never written by a clock: the file is damaged.
std::int64_t Time(const TRecordReader& Records, std::size_t Index) {
    const auto value = Records.Number<std::int64_t>(Index);
    if (!IsTimeInRange(value))
        Records.Invalid();
    return value;
}

void ParseRecord(const TRecordReader& Records, TLinkHistory& History) {
    const std::string key = Records.Text(0);
    const int outcome = Records.Number<int>(1);
    TLinkHistoryEntry entry;
    entry.Since = Time(Records, 2);
    entry.InARow = Records.Number<std::int32_t>(3);
    entry.LastWorked = Time(Records, 4);
    entry.LastChecked = Time(Records, 5);
    // The outcome is checked as a plain int before the cast below, so that no number outside the
    // enum's range gets into an entry.
    if (key.empty() || outcome < kFirstLinkOutcome || outcome > kLastLinkOutcome ||
        entry.InARow < 1)
        Records.Invalid();
    entry.Outcome = static_cast<TLinkOutcome>(outcome);
    History.Add(key, entry);
}

} // namespace

std::string FormatHistory(const TLinkHistory& History) {
    constexpr char tab = kRecordFieldSeparator;
    std::string out = HistoryFileHeader;
    out.push_back('\n');
    for (const auto& [key, entry] : History.Entries()) {
        AppendEscaped(out, key);
        // The list needs one number type, so the outcome and the count are widened to 64 bits.
        // Outcome 2 since 100, 3 in a row, last worked at 50 and checked at 200 gives 2, 100, 3,
        // 50, 200 after the key.
        for (const std::int64_t number :
             {std::int64_t(entry.Outcome), entry.Since, std::int64_t(entry.InARow),
              entry.LastWorked, entry.LastChecked}) {
            out.push_back(tab);
            out += std::to_string(number);
        }
        out.push_back('\n');
    }
    return out;
}

TLinkHistory ParseHistory(std::string_view Text) {
    TLinkHistory history;
    TRecordReader records(Text, HistoryFileHeader, kKind);
    while (records.Next(kFieldCount))
        ParseRecord(records, history);
    return history;
}

void SaveHistoryFile(const TLinkHistory& History, const std::string& FileName) {
    WriteFileAtomically(FileName, FormatHistory(History));
}

void LoadHistoryFile(TLinkHistory& History, const std::string& FileName) {
    TLinkHistory loaded;
    if (ReadTextDataFile(FileName, kKind,
                         [&](std::string_view Text) { loaded = ParseHistory(Text); }))
        History.AddUnknown(std::move(loaded));
}
