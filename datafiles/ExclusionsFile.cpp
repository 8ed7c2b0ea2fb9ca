/*
 * Writes the exclusion keys as escaped lines under a header and reads them back through
 * TRecordReader, with saving and loading built on that text form.
 */
#include "datafiles/ExclusionsFile.h"

#include "datafiles/TextRecords.h"
#include "platform/AtomicFile.h"

namespace {

constexpr const char* kKind = "exclusions file";

} // namespace

std::string FormatExclusions(const TExclusions& Exclusions) {
    std::string out = ExclusionsFileHeader;
    out.push_back('\n');
    for (const std::string& key : Exclusions.Keys()) {
        AppendEscaped(out, key);
        out.push_back('\n');
    }
    return out;
}

TExclusions ParseExclusions(std::string_view Text) {
    TExclusions exclusions;
    TRecordReader records(Text, ExclusionsFileHeader, kKind);
    while (records.Next(1)) {
        const std::string key = records.Text(0);
        // A blank line counts as one empty field, so Next(1) accepts it and it has to be refused
        // here.
        if (key.empty())
            records.Invalid();
        exclusions.Add(key);
    }
    return exclusions;
}

void SaveExclusionsFile(const TExclusions& Exclusions, const std::string& FileName) {
    WriteFileAtomically(FileName, FormatExclusions(Exclusions));
}

void LoadExclusionsFile(TExclusions& Exclusions, const std::string& FileName) {
    // Parsed into a separate object first, so that an error on a late line leaves Exclusions as it
    // was.
    TExclusions loaded;
    if (!ReadTextDataFile(FileName, kKind,
                          [&](std::string_view Text) { loaded = ParseExclusions(Text); }))
        return;
    for (const std::string& key : loaded.Keys())
        Exclusions.Add(key);
}
