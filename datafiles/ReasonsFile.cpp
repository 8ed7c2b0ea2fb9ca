#include "datafiles/ReasonsFile.h"

#include "datafiles/TextRecords.h"
#include "platform/AtomicFile.h"

#include <vector>

namespace {

constexpr std::size_t kFieldCount = 9;
constexpr const char* kKind = "reasons file";

std::vector<int> Statuses(std::string_view Text, const TRecordReader& Records) {
    std::vector<int> statuses;
    while (!Text.empty()) {
        const auto comma = Text.find(',');
        statuses.push_back(Records.NumberIn<int>(Text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        Text.remove_prefix(comma + 1);
        if (Text.empty())
            Records.Invalid();
    }
    return statuses;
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
    reason.Detail = Records.Text(8);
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
        AppendEscaped(out, reason.Detail);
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
