/*
 * Turns the reasons behind check verdicts into nine-field lines and back. FormatReasons and
 * ParseRecord share the field order, so a change to one needs the same change in the other. The
 * last field has two meanings: for a web status it carries the signal and the fetched-issuer flag
 * as words, for the other kinds the detail text itself. Loading fills a separate object and merges
 * it only once the whole text has parsed.
 */
#include "datafiles/ReasonsFile.h"

#include "core/TimeRange.h"
#include "datafiles/TextRecords.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr std::size_t kFieldCount = 9;
constexpr const char* kKind = "reasons file";

// Reads the comma-separated statuses: "301,302" gives 301, then 302, and the missing second comma
// ends the loop. An empty field is an empty list. Records is passed along so that a bad number is
// reported with the current line.
std::vector<int> Statuses(std::string_view Text, const TRecordReader& Records) {
    std::vector<int> statuses;
    while (!Text.empty()) {
        const auto comma = Text.find(',');
        statuses.push_back(Records.NumberIn<int>(Text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        Text.remove_prefix(comma + 1);
        // After "301," nothing is left and the loop would end as if the list were complete, so the
        // trailing comma is refused here.
        if (Text.empty())
            Records.Invalid();
    }
    return statuses;
}

// The words of a web status's detail field, by signal; the index is the signal's number.
constexpr std::string_view kSignalWords[] = {
    "",           "refused",     "challenge",         "parked",     "not-found-page",
    "front-page", "sign-in-page", "same-for-missing", "placeholder"};
// Signals index the table directly, so a signal added to the enum without its word must stop the
// build.
static_assert(std::size(kSignalWords) == kLastAnswerSignal + 1);
constexpr std::string_view kFetchedIssuerWord = "fetched-issuer";

// The empty word of signal 0 adds no text: with a fetched issuer it gives "fetched-issuer" alone,
// while signal 3 gives "parked fetched-issuer".
std::string WebStatusWords(const TCheckReason& Reason) {
    std::string words(kSignalWords[static_cast<int>(Reason.Signal)]);
    if (Reason.FetchedIssuer)
        words.append(words.empty() ? "" : " ").append(kFetchedIssuerWord);
    return words;
}

void ReadWebStatusWords(std::string_view Words, TCheckReason& Reason) {
    while (!Words.empty()) {
        const auto blank = std::min(Words.find(' '), Words.size());
        const std::string_view word = Words.substr(0, blank);
        // The last word has no blank after it, so the step is held to the size; remove_prefix
        // beyond the end is undefined.
        Words.remove_prefix(std::min(blank + 1, Words.size()));
        if (word == kFetchedIssuerWord)
            Reason.FetchedIssuer = true;
        // Starts at 1 because two blanks in a row give an empty word, which would match entry 0
        // and wipe out a signal already found. Of several signal words the last one wins.
        for (int signal = 1; signal <= kLastAnswerSignal; ++signal)
            if (word == kSignalWords[signal])
                Reason.Signal = static_cast<TAnswerSignal>(signal);
    }
}

void ParseRecord(const TRecordReader& Records, TCheckReasons& Reasons) {
    const std::string key = Records.Text(0);
    const int kind = Records.Number<int>(1);
    if (key.empty() || kind < 0 || kind > kLastReasonKind)
        Records.Invalid();
    TCheckReason reason;
    reason.Kind = static_cast<TReasonKind>(kind);
    reason.Status = Records.Number<int>(2);
    reason.Phrase = Records.Text(3);
    reason.RedirectStatuses = Statuses(Records.Field(4), Records);
    reason.FinalUrl = Records.Text(5);
    const int retried = Records.Number<int>(6);
    if (retried != 0 && retried != 1)
        Records.Invalid();
    reason.Retried = retried == 1;
    reason.CheckedAt = Records.Number<std::int64_t>(7);
    // A time before 1970 or past the year 9999 was never written by a clock.
    if (!IsTimeInRange(reason.CheckedAt))
        Records.Invalid();
    reason.Detail = Records.Text(8);
    // The words now live in Signal and FetchedIssuer. Detail is emptied so that it doesn't hold
    // them a second time; FormatReasons builds them anew from those two.
    if (reason.Kind == TReasonKind::rkWebStatus) {
        ReadWebStatusWords(reason.Detail, reason);
        reason.Detail.clear();
    }
    // Of two records for one key the first wins, as in the status file.
    Reasons.Add(key, std::move(reason));
}

} // namespace

std::string FormatReasons(const TCheckReasons& Reasons) {
    constexpr char tab = kRecordFieldSeparator;
    std::string out = ReasonsFileHeader;
    out.push_back('\n');
    for (const auto& [key, reason] : Reasons.Entries()) {
        AppendEscaped(out, key);
        out.push_back(tab);
        out += std::to_string(static_cast<int>(reason.Kind));
        out.push_back(tab);
        out += std::to_string(reason.Status);
        out.push_back(tab);
        AppendEscaped(out, reason.Phrase);
        out.push_back(tab);
        // Without redirects nothing stands between the two tabs, and Statuses reads that empty
        // field back as an empty list.
        for (std::size_t i = 0; i < reason.RedirectStatuses.size(); ++i) {
            if (i > 0)
                out.push_back(',');
            out += std::to_string(reason.RedirectStatuses[i]);
        }
        out.push_back(tab);
        AppendEscaped(out, reason.FinalUrl);
        out.push_back(tab);
        out.push_back(reason.Retried ? '1' : '0');
        out.push_back(tab);
        out += std::to_string(reason.CheckedAt);
        out.push_back(tab);
        AppendEscaped(out, reason.Kind == TReasonKind::rkWebStatus ? WebStatusWords(reason)
                                                                   : reason.Detail);
        out.push_back('\n');
    }
    return out;
}

TCheckReasons ParseReasons(std::string_view Text) {
    TCheckReasons reasons;
    TRecordReader records(Text, ReasonsFileHeader, kKind);
    while (records.Next(kFieldCount))
        ParseRecord(records, reasons);
    return reasons;
}

void SaveReasonsFile(const TCheckReasons& Reasons, const std::string& FileName) {
    WriteFileAtomically(FileName, FormatReasons(Reasons));
}

void LoadReasonsFile(TCheckReasons& Reasons, const std::string& FileName) {
    TCheckReasons loaded;
    if (!ReadTextDataFile(FileName, kKind,
                          [&](std::string_view Text) { loaded = ParseReasons(Text); }))
        return;
    Reasons.AddUnknown(std::move(loaded));
}
