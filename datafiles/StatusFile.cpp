/*
 * Stores the check results as a binary value list and reads them back. The writer puts down the
 * count and then key and value in turn, and the reader must take them in just that order. Unlike a
 * load through a temporary object, reading adds straight to the caller's results.
 */
#include "datafiles/StatusFile.h"

#include "core/LinkImage.h"
#include "datafiles/ValueStream.h"
#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"

void WriteCheckResults(const TCheckResults& CheckResults, TStream& Stream) {
    TWriter writer(Stream, StatusBufferSize);
    writer.WriteListBegin();
    writer.WriteInteger(CheckResults.Count());
    for (const auto& [key, value] : CheckResults) {
        writer.WriteString(key);
        writer.WriteInteger(StoredImage(value));
    }
    writer.WriteListEnd();
    // The writer works through a buffer, so it is flushed here, before SaveCheckResults commits
    // the file.
    writer.FlushBuffer();
}

void ReadCheckResults(TCheckResults& CheckResults, TStream& Stream) {
    TReader reader(Stream, StatusBufferSize);
    reader.ReadListBegin();
    const std::int32_t count = reader.ReadInteger();
    // The count is only trusted as far as the entries really follow: a huge one fails at the
    // end mark, where a key should be.
    for (std::int32_t i = 0; i < count; ++i) {
        std::string key = reader.ReadString();
        const std::int32_t value = reader.ReadInteger();
        CheckResults.Add(key, value);
    }
    reader.ReadListEnd();
}

void SaveCheckResults(const TCheckResults& CheckResults, const std::string& FileName) {
    TAtomicFileStream file(FileName);
    WriteCheckResults(CheckResults, file);
    // Reached only when the writing has thrown nothing, so an incomplete list is not committed.
    file.Commit();
}

void LoadCheckResults(TCheckResults& CheckResults, const std::string& FileName) {
    if (!FileExists(FileName))
        return;
    TFileStream file(FileName);
    ReadCheckResults(CheckResults, file);
}
