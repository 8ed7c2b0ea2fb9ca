#include "datafiles/ReasonsFile.h"

#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"
#include "platform/Errors.h"
#include "platform/Stream.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

namespace {

constexpr char kFieldSeparator = '\t';
constexpr int kFieldCount = 9;
// Nothing the program writes comes near this; a larger file is not ours.
constexpr std::uint64_t kMaxFileSize = 256u * 1024 * 1024;

void AppendEscaped(std::string& Out, std::string_view Text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            Out.push_back('%');
            Out.push_back(hex[byte >> 4]);
            Out.push_back(hex[byte & 0x0F]);
        } else {
            Out.push_back(c);
        }
    }
}

[[noreturn]] void Invalid(std::size_t Line) {
    throw EReadError("Invalid reasons file (line " + std::to_string(Line) + ")");
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Unescaped(std::string_view Text, std::size_t Line) {
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '%') {
            out.push_back(Text[i]);
            continue;
        }
        if (i + 2 >= Text.size())
            Invalid(Line);
        const int high = HexDigit(Text[i + 1]);
        const int low = HexDigit(Text[i + 2]);
        if (high < 0 || low < 0)
            Invalid(Line);
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

template <class T> T Number(std::string_view Text, std::size_t Line) {
    T value{};
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (Text.empty() || error != std::errc() || end != Text.data() + Text.size())
        Invalid(Line);
    return value;
}

std::vector<int> Statuses(std::string_view Text, std::size_t Line) {
    std::vector<int> statuses;
    while (!Text.empty()) {
        const auto comma = Text.find(',');
        statuses.push_back(Number<int>(Text.substr(0, comma), Line));
        if (comma == std::string_view::npos)
            break;
        Text.remove_prefix(comma + 1);
        if (Text.empty())
            Invalid(Line);
    }
    return statuses;
}

// The words of a web status's detail field, by signal; the index is the signal's number.
constexpr std::string_view kSignalWords[] = {
    "", "refused", "challenge", "parked", "not-found-page", "front-page", "sign-in-page"};
static_assert(std::size(kSignalWords) == kLastAnswerSignal + 1);
constexpr std::string_view kFetchedIssuerWord = "fetched-issuer";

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
        Words.remove_prefix(std::min(blank + 1, Words.size()));
        if (word == kFetchedIssuerWord)
            Reason.FetchedIssuer = true;
        for (int signal = 1; signal <= kLastAnswerSignal; ++signal)
            if (word == kSignalWords[signal])
                Reason.Signal = static_cast<TAnswerSignal>(signal);
    }
}

void ParseRecord(std::string_view Record, std::size_t Line, TCheckReasons& Reasons) {
    std::string_view fields[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i) {
        const auto tab = Record.find(kFieldSeparator);
        if ((tab == std::string_view::npos) != (i == kFieldCount - 1))
            Invalid(Line);
        fields[i] = Record.substr(0, tab);
        if (tab != std::string_view::npos)
            Record.remove_prefix(tab + 1);
    }
    const std::string key = Unescaped(fields[0], Line);
    const int kind = Number<int>(fields[1], Line);
    if (key.empty() || kind < 0 || kind > kLastReasonKind)
        Invalid(Line);
    TCheckReason reason;
    reason.Kind = static_cast<TReasonKind>(kind);
    reason.Status = Number<int>(fields[2], Line);
    reason.Phrase = Unescaped(fields[3], Line);
    reason.RedirectStatuses = Statuses(fields[4], Line);
    reason.FinalUrl = Unescaped(fields[5], Line);
    const int retried = Number<int>(fields[6], Line);
    if (retried != 0 && retried != 1)
        Invalid(Line);
    reason.Retried = retried == 1;
    reason.CheckedAt = Number<std::int64_t>(fields[7], Line);
    reason.Detail = Unescaped(fields[8], Line);
    if (reason.Kind == TReasonKind::rkWebStatus) {
        ReadWebStatusWords(reason.Detail, reason);
        reason.Detail.clear();
    }
    // Of two records for one key the first wins, as in the status file.
    Reasons.Add(key, std::move(reason));
}

} // namespace

std::string FormatReasons(const TCheckReasons& Reasons) {
    std::string out = ReasonsFileHeader;
    out.push_back('\n');
    for (const auto& [key, reason] : Reasons.Entries()) {
        AppendEscaped(out, key);
        out.push_back(kFieldSeparator);
        out += std::to_string(static_cast<int>(reason.Kind));
        out.push_back(kFieldSeparator);
        out += std::to_string(reason.Status);
        out.push_back(kFieldSeparator);
        AppendEscaped(out, reason.Phrase);
        out.push_back(kFieldSeparator);
        for (std::size_t i = 0; i < reason.RedirectStatuses.size(); ++i) {
            if (i > 0)
                out.push_back(',');
            out += std::to_string(reason.RedirectStatuses[i]);
        }
        out.push_back(kFieldSeparator);
        AppendEscaped(out, reason.FinalUrl);
        out.push_back(kFieldSeparator);
        out.push_back(reason.Retried ? '1' : '0');
        out.push_back(kFieldSeparator);
        out += std::to_string(reason.CheckedAt);
        out.push_back(kFieldSeparator);
        AppendEscaped(out, reason.Kind == TReasonKind::rkWebStatus ? WebStatusWords(reason)
                                                                   : reason.Detail);
        out.push_back('\n');
    }
    return out;
}

TCheckReasons ParseReasons(std::string_view Text) {
    TCheckReasons reasons;
    std::size_t line = 0;
    bool headerSeen = false;
    while (!Text.empty()) {
        ++line;
        const auto end = Text.find('\n');
        if (end == std::string_view::npos)
            Invalid(line); // every line ends with a line feed: a file cut short is not used
        const std::string_view record = Text.substr(0, end);
        Text.remove_prefix(end + 1);
        if (!headerSeen) {
            if (record != ReasonsFileHeader)
                Invalid(line);
            headerSeen = true;
            continue;
        }
        ParseRecord(record, line, reasons);
    }
    if (!headerSeen)
        Invalid(1);
    return reasons;
}

void SaveReasonsFile(const TCheckReasons& Reasons, const std::string& FileName) {
    WriteFileAtomically(FileName, FormatReasons(Reasons));
}

void LoadReasonsFile(TCheckReasons& Reasons, const std::string& FileName) {
    if (!FileExists(FileName))
        return;
    TFileStream file(FileName);
    const std::uint64_t size = file.Remaining();
    if (size > kMaxFileSize)
        Invalid(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    TCheckReasons loaded;
    try {
        loaded = ParseReasons(bytes);
    } catch (const EReadError& error) {
        throw EReadError("The reasons file \"" + FileName + "\" is not used: " + error.what());
    }
    if (Reasons.Count() == 0) {
        Reasons = std::move(loaded); // the usual start: nothing known yet
        return;
    }
    for (const auto& [key, reason] : loaded.Entries())
        Reasons.Add(key, reason);
}
