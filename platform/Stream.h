#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A sequence of bytes that the value writer and reader work on: a file being read, a file
// being replaced (TAtomicFileStream), or bytes in memory.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads up to Count bytes into Buffer and returns how many were read; 0 at the end.
    virtual std::size_t Read(void* Buffer, std::size_t Count) = 0;
    // Writes all Count bytes or throws the stream's own error.
    virtual void Write(const void* Buffer, std::size_t Count) = 0;
    // How many bytes are left from the current position, never fewer than are really there:
    // readers refuse a length larger than this before allocating anything for it.
    virtual std::uint64_t Remaining() const = 0;
};

// Bytes in memory; writing appends at the position, overwriting what is there.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string Bytes) : FBytes(std::move(Bytes)) {}

    std::size_t Read(void* Buffer, std::size_t Count) override;
    void Write(const void* Buffer, std::size_t Count) override;
    std::uint64_t Remaining() const override { return FBytes.size() - FPosition; }

    const std::string& Bytes() const { return FBytes; }
    std::size_t Position() const { return FPosition; }
    void SetPosition(std::size_t Value) {
        FPosition = Value < FBytes.size() ? Value : FBytes.size();
    }

private:
    std::string FBytes;
    std::size_t FPosition = 0;
};

// A regular file opened for reading only. Opening fails with EFOpenError
// "Cannot open file "%s". %s" (also for a folder, a device or a pipe); a failing read with
// EReadError "Stream read error".
class TFileStream : public TStream {
public:
    explicit TFileStream(const std::string& FileName);
    ~TFileStream() override;

    std::size_t Read(void* Buffer, std::size_t Count) override;
    void Write(const void* Buffer, std::size_t Count) override;
    std::uint64_t Remaining() const override;

private:
    int FHandle = -1;
    std::uint64_t FPosition = 0;
};
