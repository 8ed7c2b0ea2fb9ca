#pragma once

// The tagged byte encoding of both data files: a sequence of values, each one tag byte and a
// payload, numbers little-endian. The writer and reader work through a buffer of a size the
// caller chooses, as the files have always been written; the bytes are exactly those of the
// files made by the earlier Windows builds, so those files still load.

#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TValueType : std::uint8_t {
    vaNull = 0x00,       // list end
    vaList = 0x01,       // list start
    vaInt8 = 0x02,       // integer, 1 byte
    vaInt16 = 0x03,      // integer, 2 bytes
    vaInt32 = 0x04,      // integer, 4 bytes
    vaString = 0x06,     // 1 byte length, bytes
    vaLString = 0x0C,    // 4 bytes length, bytes
    vaWString = 0x12,    // 4 bytes count, UTF-16 code units (read only)
    vaUTF8String = 0x14, // 4 bytes length, UTF-8 bytes
};

// Buffered writer. Bytes reach the stream when the buffer is full, on FlushBuffer and when the
// writer is released; errors of the stream surface from the write that meets them (call
// FlushBuffer before releasing to see the last one).
class TWriter {
public:
    TWriter(TStream& Stream, std::size_t BufSize);
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;
    ~TWriter();

    void WriteListBegin();
    void WriteListEnd();
    // The smallest of the three integer forms that holds Value.
    void WriteInteger(std::int32_t Value);
    // Seven-bit text as a short or long text; text with any other byte as UTF-8 text.
    void WriteString(std::string_view Value);
    void FlushBuffer();

private:
    void Write(const void* Data, std::size_t Count);
    void WriteByte(std::uint8_t Value) { Write(&Value, 1); }
    void WriteUInt32(std::uint32_t Value);

    TStream& FStream;
    std::vector<char> FBuffer;
    std::size_t FBufPos = 0;
};

// Buffered reader. A tag other than the expected one fails with EReadError
// "Invalid property value"; data that ends inside a value with EReadError "Stream read error".
// A length larger than what the stream still holds fails before anything is allocated for it.
class TReader {
public:
    TReader(TStream& Stream, std::size_t BufSize);
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;

    void ReadListBegin();
    void ReadListEnd();
    // True when the next value is the list end; consumes nothing.
    bool EndOfList();
    // The tag of the next value, not consumed.
    TValueType NextValue();
    std::int32_t ReadInteger();
    // Texts come back as UTF-8: short and long texts as Windows-1252 (the only code page the
    // Windows builds wrote them in, and plain ASCII is the same in both), wide texts from UTF-16
    // with U+FFFD for an unpaired surrogate, UTF-8 texts byte for byte.
    std::string ReadString();

private:
    TValueType ReadValue();
    void Read(void* Data, std::size_t Count);
    std::uint8_t ReadByte();
    std::uint32_t ReadUInt32();
    std::string ReadBytes(std::uint64_t Count);
    bool FillBuffer();

    TStream& FStream;
    std::vector<char> FBuffer;
    std::size_t FBufPos = 0;
    std::size_t FBufEnd = 0;
};

// Windows-1252 bytes as UTF-8 (the five unassigned bytes become the C1 controls of the same
// number, as Windows itself maps them).
std::string Windows1252ToUtf8(std::string_view Text);
// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::vector<char16_t>& Units);
