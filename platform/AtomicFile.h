#pragma once

#include "platform/Stream.h"

#include <string>
#include <string_view>

// Replaces a file as a whole or not at all. The bytes go to a new file beside the old one;
// Commit flushes it to the disk and renames it over the old file. Until then, and whenever
// anything fails (a full disk, a read-only folder, a folder where the file should be), the old
// file stays exactly as it was and the new one is removed.
//
// Every failure is EFCreateError "Cannot create file "%s". %s" with the path and the system's
// text. A link at the path is followed, so the file it names is replaced and the link stays.
class TAtomicFileStream : public TStream {
public:
    explicit TAtomicFileStream(const std::string& FileName);
    ~TAtomicFileStream() override;

    std::size_t Read(void* Buffer, std::size_t Count) override;
    void Write(const void* Buffer, std::size_t Count) override;
    std::uint64_t Remaining() const override { return 0; }

    // Makes the written bytes the file's content. Nothing may be written afterwards.
    void Commit();

private:
    [[noreturn]] void Fail(int ErrorCode);
    void Discard() noexcept;

    std::string FFileName; // as the caller named it, for the messages
    std::string FTarget;   // the file that is replaced (links followed)
    std::string FTempName;
    int FHandle = -1;
};

// The whole of Bytes as the new content of the file, with the guarantees above.
void WriteFileAtomically(const std::string& FileName, std::string_view Bytes);

// Removes what a replacement of the file at FileName (links followed) left behind when the
// program was ended half-way: the hidden new files of exactly the naming above, beside the
// target. Nothing else is touched; failures are ignored.
void RemoveStaleTempFiles(const std::string& FileName);

// Keeps the file at FileName as FileName + ".bad" (replacing an older one) by renaming it, so
// that its bytes survive the next write. A link is kept as the link, and the file it names is
// left alone; the next write then makes a file of its own in the link's place. Nothing there:
// nothing to do. A rename that fails is EFCreateError "Cannot create file "%s". %s" for the
// ".bad" name, and FileName is left as it was.
void KeepAsBad(const std::string& FileName);
