#pragma once

// What the fuzz targets of our data files check on one input. The fuzzers run these on generated
// inputs; the replay test runs them on every input kept for a target (fuzz/seeds/<target>/ and
// fuzz/regressions/<target>/). A broken property aborts, which both of them report as a failure.

#include "core/LinkImage.h"
#include "core/TimeRange.h"
#include "core/VerdictWords.h"
#include "datafiles/ExclusionsFile.h"
#include "datafiles/HistoryFile.h"
#include "datafiles/ReasonsFile.h"
#include "datafiles/StatusFile.h"
#include "datafiles/TreeSnapshot.h"
#include "datafiles/ValueStream.h"
#include "fuzz/FuzzRequire.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

namespace fuzzcheck {

// Only the reader's two messages may come out of bad input.
inline void RequireReadError(const EReadError& Error) {
    const std::string message = Error.what();
    Require(message == "Stream read error" || message == "Invalid property value",
            "unexpected read error text");
}

// Any sequence of values the reader accepts writes back and reads again as the same values.
inline void ValueStream(const std::uint8_t* Data, std::size_t Size) {
    struct TListMark {
        bool Begin;
        bool operator==(const TListMark&) const = default;
    };
    using TValue = std::variant<TListMark, std::int32_t, std::string>;
    std::vector<TValue> values;
    TMemoryStream input(AsString(Data, Size));
    TReader reader(input, 16); // small, so that values straddle refills
    try {
        for (;;) {
            switch (reader.NextValue()) {
            case vaList:
                reader.ReadListBegin();
                values.emplace_back(TListMark{true});
                break;
            case vaNull:
                reader.ReadListEnd();
                values.emplace_back(TListMark{false});
                break;
            case vaString:
            case vaLString:
            case vaWString:
            case vaUTF8String:
                values.emplace_back(reader.ReadString());
                break;
            default:
                values.emplace_back(reader.ReadInteger());
            }
        }
    } catch (const EReadError& e) {
        RequireReadError(e);
    }

    TMemoryStream output;
    {
        TWriter writer(output, 16);
        for (const auto& v : values) {
            if (const auto* mark = std::get_if<TListMark>(&v))
                mark->Begin ? writer.WriteListBegin() : writer.WriteListEnd();
            else if (const auto* i = std::get_if<std::int32_t>(&v))
                writer.WriteInteger(*i);
            else
                writer.WriteString(std::get<std::string>(v));
        }
    }
    output.SetPosition(0);
    TReader again(output, 4096);
    for (const auto& v : values) {
        if (const auto* mark = std::get_if<TListMark>(&v)) {
            mark->Begin ? again.ReadListBegin() : again.ReadListEnd();
        } else if (const auto* i = std::get_if<std::int32_t>(&v)) {
            Require(again.ReadInteger() == *i, "integer changed on the round trip");
        } else {
            Require(again.ReadString() == std::get<std::string>(v), "text changed");
        }
    }
    Require(output.Remaining() == 0, "bytes left after the round trip");
}

inline std::vector<std::pair<std::string, std::int32_t>> EntriesOf(const TCheckResults& R) {
    return {R.begin(), R.end()};
}

// Whatever loads saves in a form that loads to the same list and saves to the same bytes.
inline void StatusFile(const std::uint8_t* Data, std::size_t Size) {
    TCheckResults results;
    TMemoryStream input(AsString(Data, Size));
    try {
        ReadCheckResults(results, input);
    } catch (const EReadError& e) {
        RequireReadError(e);
    }
    TMemoryStream saved;
    WriteCheckResults(results, saved);
    saved.SetPosition(0);
    TCheckResults loaded;
    ReadCheckResults(loaded, saved);
    Require(EntriesOf(loaded) == EntriesOf(results), "entries changed on the round trip");
    TMemoryStream again;
    WriteCheckResults(loaded, again);
    Require(again.Bytes() == saved.Bytes(), "second save differs");
}

// A time read from a file lies where dates can be worked out of it, and is shown in words.
inline void RequireShownTime(std::int64_t When) {
    Require(IsTimeInRange(When), "a time out of range was read");
    (void)CheckTimeText(When);
    (void)DayText(When);
}

// The reasons file is taken whole or not at all: a text that reads writes back to a text that
// reads to the same reasons and writes to the same bytes, and can be shown; any other fails with
// its own message.
inline void ReasonsFile(const std::uint8_t* Data, std::size_t Size) {
    TCheckReasons reasons;
    try {
        reasons = ParseReasons(AsString(Data, Size));
    } catch (const EReadError& e) {
        Require(std::string(e.what()).rfind("Invalid reasons file (line ", 0) == 0,
                "unexpected read error text");
        return;
    }
    const std::string saved = FormatReasons(reasons);
    const TCheckReasons loaded = ParseReasons(saved);
    Require(loaded.Entries() == reasons.Entries(), "reasons changed on the round trip");
    Require(FormatReasons(loaded) == saved, "second save differs");
    Require(static_cast<std::size_t>(std::count(saved.begin(), saved.end(), '\n')) ==
                static_cast<std::size_t>(reasons.Count()) + 1,
            "a record spans more than one line");
    for (const auto& [key, reason] : reasons.Entries()) {
        RequireShownTime(reason.CheckedAt);
        (void)LinkDescription(imgLinkBroken, &reason);
    }
}

// A text data file of ours is taken whole or not at all: a text that reads writes back to a text
// that reads to the same entries and writes to the same bytes, one line per entry after the
// header; any other fails with its own message. The entries read are then handed to Show.
template <class TParse, class TFormat, class TSame, class TShow>
void TextDataFile(const std::uint8_t* Data, std::size_t Size, const char* Kind, TParse&& Parse,
                  TFormat&& Format, TSame&& Same, TShow&& Show) {
    decltype(Parse(std::string_view())) entries;
    try {
        entries = Parse(AsString(Data, Size));
    } catch (const EReadError& e) {
        Require(std::string(e.what()).rfind(std::string("Invalid ") + Kind + " (line ", 0) == 0,
                "unexpected read error text");
        return;
    }
    const std::string saved = Format(entries);
    const auto loaded = Parse(saved);
    Require(Same(loaded, entries), "entries changed on the round trip");
    Require(Format(loaded) == saved, "second save differs");
    Require(static_cast<std::size_t>(std::count(saved.begin(), saved.end(), '\n')) ==
                static_cast<std::size_t>(entries.Count()) + 1,
            "an entry spans more than one line");
    Show(entries);
}

inline void HistoryFile(const std::uint8_t* Data, std::size_t Size) {
    TextDataFile(
        Data, Size, "history file", ParseHistory, FormatHistory,
        [](const TLinkHistory& A, const TLinkHistory& B) { return A.Entries() == B.Entries(); },
        [](const TLinkHistory& History) {
            for (const auto& [key, entry] : History.Entries()) {
                for (const std::int64_t when : {entry.Since, entry.LastWorked, entry.LastChecked})
                    RequireShownTime(when);
                (void)HistoryText(entry);
            }
        });
}

inline void ExclusionsFile(const std::uint8_t* Data, std::size_t Size) {
    TextDataFile(
        Data, Size, "exclusions file", ParseExclusions, FormatExclusions,
        [](const TExclusions& A, const TExclusions& B) { return A.Keys() == B.Keys(); },
        [](const TExclusions&) {});
}

// Whatever loads (in part) saves in a form that loads to the same tree.
inline void Snapshot(const std::uint8_t* Data, std::size_t Size) {
    TMSTreeNodes items;
    TMSTreeNode* root = nullptr;
    TMemoryStream input(AsString(Data, Size));
    try {
        LoadTreeFromStream(items, input, root);
    } catch (const EReadError& e) {
        RequireReadError(e);
    }
    Require(root == items.GetFirstNode(), "root is not the first node");
    Require(items.UpdateCount() == 0, "update bracket left open");
    TMemoryStream saved;
    SaveTreeToStream(items, saved);
    saved.SetPosition(0);
    TMSTreeNodes loaded;
    LoadTreeFromStream(loaded, saved, root);
    Require(loaded.Count() == items.Count(), "node count changed");
    TMemoryStream again;
    SaveTreeToStream(loaded, again);
    Require(again.Bytes() == saved.Bytes(), "second save differs");
}

// Reading never exceeds the buffer; writing sets the value, keeps the other entries, and
// touches no line but the one it changes or adds.
inline void IniFile(const std::uint8_t* Data, std::size_t Size) {
    const std::string before = AsString(Data, Size);
    const std::string url = IniReadValue(before, "InternetShortcut", "URL", "", 2048);
    Require(url.size() <= 2047, "value longer than the buffer");
    Require(IniReadValue(before, "InternetShortcut", "URL", "", 8).size() <= 7, "short buffer");

    const auto after = IniWriteValue(before, "InternetShortcut", "URL", "http://new/");
    Require(after.has_value(), "a plain value could not be written");
    Require(IniReadValue(*after, "internetshortcut", "url", "", 2048) == "http://new/",
            "written value does not read back");
    for (const auto& [section, key] : {std::pair{"InternetShortcut", "IconIndex"},
                                       std::pair{"DEFAULT", "BASEURL"}, std::pair{"A", "B"}})
        Require(IniReadValue(before, section, key, "-", 64) ==
                    IniReadValue(*after, section, key, "-", 64),
                "another entry changed");

    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after->size() && before[prefix] == (*after)[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after->size() - prefix &&
           before[before.size() - 1 - suffix] == (*after)[after->size() - 1 - suffix])
        ++suffix;
    const std::string removed = before.substr(prefix, before.size() - prefix - suffix);
    Require(removed.find_first_of("\r\n") == std::string::npos, "a line break was removed");
}

} // namespace fuzzcheck
