#include "platform/Stream.h"

#include "platform/DiskPath.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::size_t TMemoryStream::Read(void* Buffer, std::size_t Count) {
    const std::size_t n = std::min(Count, FBytes.size() - FPosition);
    if (n > 0)
        std::memcpy(Buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    return n;
}

void TMemoryStream::Write(const void* Buffer, std::size_t Count) {
    if (Count == 0)
        return;
    const std::size_t overlap = std::min(Count, FBytes.size() - FPosition);
    FBytes.replace(FPosition, overlap, static_cast<const char*>(Buffer), Count);
    FPosition += Count;
}

TFileStream::TFileStream(const std::string& FileName) {
    // Not blocking: a named pipe at the path must not hang the program before it is refused.
    FHandle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int error = errno;
    if (FHandle >= 0) {
        // Only a regular file has an end and a size; a folder or a device is refused here
        // rather than at the first read.
        struct stat info {};
        if (::fstat(FHandle, &info) != 0) {
            error = errno;
        } else if (!S_ISREG(info.st_mode)) {
            error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        } else {
            return;
        }
        ::close(FHandle);
        FHandle = -1;
    }
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + SysErrorMessage(error));
}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

std::size_t TFileStream::Read(void* Buffer, std::size_t Count) {
    for (;;) {
        const ssize_t n = ::read(FHandle, Buffer, Count);
        if (n >= 0) {
            FPosition += static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR)
            throw EReadError("Stream read error");
    }
}

void TFileStream::Write(const void*, std::size_t) {
    throw EWriteError("Stream write error");
}

std::uint64_t TFileStream::Remaining() const {
    // Asked afresh each time, so that a file that grew while open is not cut short.
    struct stat info {};
    if (::fstat(FHandle, &info) != 0)
        return UINT64_MAX;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    return FPosition < size ? size - FPosition : 0;
}
