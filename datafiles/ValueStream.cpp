#include "datafiles/ValueStream.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void InvalidValue() {
    throw EReadError("Invalid property value");
}
[[noreturn]] void ReadFailed() {
    throw EReadError("Stream read error");
}

void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

// Windows-1252 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsSevenBit(std::string_view Text) {
    return std::all_of(Text.begin(), Text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string Windows1252ToUtf8(std::string_view Text) {
    if (IsSevenBit(Text))
        return std::string(Text);
    std::string out;
    out.reserve(Text.size() * 2);
    for (const char c : Text) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char32_t{b});
    }
    return out;
}

std::string Utf16ToUtf8(const std::vector<char16_t>& Units) {
    std::string out;
    out.reserve(Units.size());
    for (std::size_t i = 0; i < Units.size(); ++i) {
        const char32_t u = Units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < Units.size() && Units[i + 1] >= 0xDC00 &&
            Units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (Units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// ---- TWriter ----

TWriter::TWriter(TStream& Stream, std::size_t BufSize)
    : FStream(Stream), FBuffer(std::max<std::size_t>(BufSize, 1)) {}

TWriter::~TWriter() {
    // Releasing writes out what is left; a caller that wants to hear of a failure has called
    // FlushBuffer already, and a destructor must not throw.
    try {
        FlushBuffer();
    } catch (...) {
    }
}

void TWriter::FlushBuffer() {
    if (FBufPos == 0)
        return;
    const std::size_t count = FBufPos;
    FBufPos = 0;
    FStream.Write(FBuffer.data(), count);
}

void TWriter::Write(const void* Data, std::size_t Count) {
    const char* p = static_cast<const char*>(Data);
    while (Count > 0) {
        if (FBufPos == FBuffer.size())
            FlushBuffer();
        const std::size_t n = std::min(Count, FBuffer.size() - FBufPos);
        std::memcpy(FBuffer.data() + FBufPos, p, n);
        FBufPos += n;
        p += n;
        Count -= n;
    }
}

void TWriter::WriteUInt32(std::uint32_t Value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(Value), static_cast<unsigned char>(Value >> 8),
        static_cast<unsigned char>(Value >> 16), static_cast<unsigned char>(Value >> 24)};
    Write(bytes, 4);
}

void TWriter::WriteListBegin() {
    WriteByte(vaList);
}

void TWriter::WriteListEnd() {
    WriteByte(vaNull);
}

void TWriter::WriteInteger(std::int32_t Value) {
    const auto bits = static_cast<std::uint32_t>(Value);
    if (Value >= -128 && Value <= 127) {
        const unsigned char bytes[2] = {vaInt8, static_cast<unsigned char>(bits)};
        Write(bytes, 2);
    } else if (Value >= -32768 && Value <= 32767) {
        const unsigned char bytes[3] = {vaInt16, static_cast<unsigned char>(bits),
                                        static_cast<unsigned char>(bits >> 8)};
        Write(bytes, 3);
    } else {
        WriteByte(vaInt32);
        WriteUInt32(bits);
    }
}

void TWriter::WriteString(std::string_view Value) {
    if (Value.size() > std::numeric_limits<std::uint32_t>::max())
        throw EWriteError("Stream write error");
    const auto length = static_cast<std::uint32_t>(Value.size());
    if (!IsSevenBit(Value)) {
        // Node texts and keys are already UTF-8 (file names as the disk has them).
        WriteByte(vaUTF8String);
        WriteUInt32(length);
    } else if (length <= 255) {
        const unsigned char bytes[2] = {vaString, static_cast<unsigned char>(length)};
        Write(bytes, 2);
    } else {
        WriteByte(vaLString);
        WriteUInt32(length);
    }
    Write(Value.data(), Value.size());
}

// ---- TReader ----

TReader::TReader(TStream& Stream, std::size_t BufSize)
    : FStream(Stream), FBuffer(std::max<std::size_t>(BufSize, 1)) {}

bool TReader::FillBuffer() {
    FBufPos = 0;
    FBufEnd = FStream.Read(FBuffer.data(), FBuffer.size());
    return FBufEnd > 0;
}

void TReader::Read(void* Data, std::size_t Count) {
    char* p = static_cast<char*>(Data);
    while (Count > 0) {
        if (FBufPos == FBufEnd && !FillBuffer())
            ReadFailed();
        const std::size_t n = std::min(Count, FBufEnd - FBufPos);
        std::memcpy(p, FBuffer.data() + FBufPos, n);
        FBufPos += n;
        p += n;
        Count -= n;
    }
}

std::uint8_t TReader::ReadByte() {
    if (FBufPos == FBufEnd && !FillBuffer())
        ReadFailed();
    return static_cast<std::uint8_t>(FBuffer[FBufPos++]);
}

std::uint32_t TReader::ReadUInt32() {
    unsigned char bytes[4];
    Read(bytes, 4);
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::string TReader::ReadBytes(std::uint64_t Count) {
    std::string out;
    const std::uint64_t buffered = FBufEnd - FBufPos;
    if (Count <= buffered) {
        out.assign(FBuffer.data() + FBufPos, static_cast<std::size_t>(Count));
        FBufPos += static_cast<std::size_t>(Count);
        return out;
    }
    // Refuse a length the input cannot hold before reserving room for it.
    const std::uint64_t remaining = FStream.Remaining();
    const bool sizeKnown = remaining != std::numeric_limits<std::uint64_t>::max();
    if (sizeKnown && Count - buffered > remaining)
        ReadFailed();
    if (sizeKnown)
        out.reserve(static_cast<std::size_t>(Count));
    constexpr std::uint64_t chunk = 1 << 16;
    while (Count > 0) {
        // Without a known size the text grows only as its bytes arrive.
        const auto n = static_cast<std::size_t>(std::min(Count, chunk));
        const std::size_t at = out.size();
        out.resize(at + n);
        Read(out.data() + at, n);
        Count -= n;
    }
    return out;
}

TValueType TReader::ReadValue() {
    return static_cast<TValueType>(ReadByte());
}

TValueType TReader::NextValue() {
    if (FBufPos == FBufEnd && !FillBuffer())
        ReadFailed();
    return static_cast<TValueType>(FBuffer[FBufPos]);
}

bool TReader::EndOfList() {
    return NextValue() == vaNull;
}

void TReader::ReadListBegin() {
    if (ReadValue() != vaList)
        InvalidValue();
}

void TReader::ReadListEnd() {
    if (ReadValue() != vaNull)
        InvalidValue();
}

std::int32_t TReader::ReadInteger() {
    switch (ReadValue()) {
    case vaInt8:
        return static_cast<std::int8_t>(ReadByte());
    case vaInt16: {
        unsigned char bytes[2];
        Read(bytes, 2);
        return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
    }
    case vaInt32:
        return static_cast<std::int32_t>(ReadUInt32());
    default:
        InvalidValue();
    }
}

std::string TReader::ReadString() {
    switch (ReadValue()) {
    case vaString:
        return Windows1252ToUtf8(ReadBytes(ReadByte()));
    case vaLString:
        return Windows1252ToUtf8(ReadBytes(ReadUInt32()));
    case vaUTF8String:
        return ReadBytes(ReadUInt32());
    case vaWString: {
        const std::string bytes = ReadBytes(std::uint64_t{ReadUInt32()} * 2);
        std::vector<char16_t> units(bytes.size() / 2);
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        return Utf16ToUtf8(units);
    }
    default:
        InvalidValue();
    }
}
