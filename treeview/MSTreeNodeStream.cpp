// The node stream: the binary form in which the collection writes all its nodes and reads
// them back, and the copying of a whole collection through it.
//
// Layout, every integer 32-bit little-endian: the number of top-level nodes, then each node's
// entry in document order. An entry is a record size S and S bytes of record:
//   0  order key (80-bit extended)   10  ImageIndex   14  SelectedIndex   18  StateIndex
//   22 OverlayIndex   26 Data   30  number of children C   34  text length L   35  L text bytes
// with L at most 255, so 35 <= S <= 290. The C child entries follow the record.
#include "treeview/MSTreeNodeStream.h"

#include "treeview/MSTreeNode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

// ---------------------------------------------------------------------------------------------
// 80-bit extended floats

namespace {

constexpr int kExponentBias = 16383;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// long double is the x87 format, stored little-endian in its first ten bytes (x86, x86-64).
constexpr bool kLongDoubleIsX87 = std::numeric_limits<long double>::radix == 2 &&
                                  std::numeric_limits<long double>::digits == 64 &&
                                  std::numeric_limits<long double>::max_exponent == 16384 &&
                                  std::numeric_limits<long double>::min_exponent == -16381 &&
                                  std::endian::native == std::endian::little;
static_assert(!kLongDoubleIsX87 || sizeof(long double) >= 10);

TExtended80 PackExtended(bool Negative, unsigned Exponent, std::uint64_t Mantissa) {
    TExtended80 bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(Mantissa >> (8 * i));
    const unsigned signAndExponent = (Negative ? 0x8000u : 0u) | (Exponent & 0x7FFFu);
    bytes[8] = static_cast<unsigned char>(signAndExponent);
    bytes[9] = static_cast<unsigned char>(signAndExponent >> 8);
    return bytes;
}

} // namespace

TExtended80 PortableExtendedToBytes(long double Value) {
    const bool negative = std::signbit(Value);
    if (std::isnan(Value))
        return PackExtended(negative, 0x7FFF, kIntegerBit | (kIntegerBit >> 1)); // quiet NaN
    if (std::isinf(Value))
        return PackExtended(negative, 0x7FFF, kIntegerBit);
    if (Value == 0)
        return PackExtended(negative, 0, 0);
    const long double magnitude = std::fabs(Value);
    int exponent = 0;
    const long double fraction = std::frexp(magnitude, &exponent); // in [0.5, 1)
    int biased = exponent - 1 + kExponentBias;
    if (biased >= 1) {
        // A wider long double (128-bit) loses its lowest bits here, rounded to nearest.
        long double mantissa = std::nearbyint(std::ldexp(fraction, 64));
        if (mantissa >= 0x1p64L) {
            mantissa = 0x1p63L;
            ++biased;
        }
        if (biased >= 0x7FFF)
            return PackExtended(negative, 0x7FFF, kIntegerBit);
        return PackExtended(negative, static_cast<unsigned>(biased),
                            static_cast<std::uint64_t>(mantissa));
    }
    // Below the smallest normal number: a denormal, counted in units of 2^(1 - bias - 63).
    const long double mantissa = std::nearbyint(std::ldexp(magnitude, kExponentBias - 1 + 63));
    if (mantissa >= 0x1p63L) // rounded up to the smallest normal number
        return PackExtended(negative, 1, kIntegerBit);
    return PackExtended(negative, 0, static_cast<std::uint64_t>(mantissa));
}

long double PortableExtendedFromBytes(const TExtended80& Bytes) {
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | Bytes[i];
    const unsigned signAndExponent = Bytes[8] | (static_cast<unsigned>(Bytes[9]) << 8);
    const bool negative = (signAndExponent & 0x8000u) != 0;
    const int exponent = static_cast<int>(signAndExponent & 0x7FFFu);
    long double value;
    if (exponent == 0x7FFF)
        value = mantissa == kIntegerBit ? std::numeric_limits<long double>::infinity()
                                        : std::numeric_limits<long double>::quiet_NaN();
    else if (exponent == 0) // denormal (or pseudo-denormal, which means the same number)
        value = std::ldexp(static_cast<long double>(mantissa), 1 - kExponentBias - 63);
    else if ((mantissa & kIntegerBit) == 0) // unnormal: no number at all for the x87 unit
        value = std::numeric_limits<long double>::quiet_NaN();
    else
        value = std::ldexp(static_cast<long double>(mantissa), exponent - kExponentBias - 63);
    return negative ? -value : value;
}

TExtended80 ExtendedToBytes(long double Value) {
    if constexpr (kLongDoubleIsX87) {
        TExtended80 bytes;
        std::memcpy(bytes.data(), &Value, bytes.size());
        return bytes;
    } else {
        return PortableExtendedToBytes(Value);
    }
}

long double ExtendedFromBytes(const TExtended80& Bytes) {
    if constexpr (kLongDoubleIsX87) {
        long double value = 0;
        std::memcpy(&value, Bytes.data(), Bytes.size());
        return value;
    } else {
        return PortableExtendedFromBytes(Bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// Records

namespace {

constexpr int kFixedPart = 35;
constexpr int kMaxText = 255;
constexpr int kMaxRecord = kFixedPart + kMaxText;

void PutInt32(unsigned char* At, std::int32_t Value) {
    const auto bits = static_cast<std::uint32_t>(Value);
    for (int i = 0; i < 4; ++i)
        At[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t GetInt32(const unsigned char* At) {
    const std::uint32_t bits =
        At[0] | (At[1] << 8) | (At[2] << 16) | (static_cast<std::uint32_t>(At[3]) << 24);
    return static_cast<std::int32_t>(bits);
}

[[noreturn]] void ReadFailed() {
    throw EReadError("Stream read error");
}

void ReadExact(std::istream& Stream, unsigned char* To, std::streamsize Count) {
    try {
        Stream.read(reinterpret_cast<char*>(To), Count);
    } catch (const std::ios_base::failure&) {
        ReadFailed(); // a stream set to throw says the same thing in its own words
    }
    if (Stream.gcount() != Count)
        ReadFailed();
}

void WriteExact(std::ostream& Stream, const unsigned char* From, std::streamsize Count) {
    try {
        Stream.write(reinterpret_cast<const char*>(From), Count);
    } catch (const std::ios_base::failure&) {
        Stream.setstate(std::ios_base::badbit);
    }
    if (!Stream)
        throw EWriteError("Stream write error");
}

// One node's record as it stands in the stream.
struct TNodeRecord {
    long double OrderKey = 0;
    std::int32_t ImageIndex = 0;
    std::int32_t SelectedIndex = 0;
    std::int32_t StateIndex = 0;
    std::int32_t OverlayIndex = 0;
    std::int32_t Data = 0;
    std::int32_t ChildCount = 0;
    std::string Text;
};

void WriteRecord(std::ostream& Stream, const TMSTreeNode& Node) {
    const std::string& text = Node.Text();
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), kMaxText));
    unsigned char entry[4 + kMaxRecord];
    unsigned char* record = entry + 4;
    PutInt32(entry, kFixedPart + length);
    const TExtended80 key = ExtendedToBytes(Node.OrderKey());
    std::memcpy(record, key.data(), key.size());
    PutInt32(record + 10, Node.ImageIndex());
    PutInt32(record + 14, Node.SelectedIndex());
    PutInt32(record + 18, Node.StateIndex());
    PutInt32(record + 22, Node.OverlayIndex());
    PutInt32(record + 26, Node.Data());
    PutInt32(record + 30, Node.Count());
    record[34] = static_cast<unsigned char>(length);
    std::memcpy(record + kFixedPart, text.data(), static_cast<std::size_t>(length));
    WriteExact(Stream, entry, 4 + kFixedPart + length);
}

// The stream comes from our own writer, but a file or a form can hand over anything: a record
// is only taken whole and within its bounds.
TNodeRecord ReadRecord(std::istream& Stream) {
    unsigned char size[4];
    ReadExact(Stream, size, 4);
    const std::int32_t recordSize = GetInt32(size);
    if (recordSize < kFixedPart || recordSize > kMaxRecord)
        ReadFailed();
    unsigned char record[kMaxRecord];
    ReadExact(Stream, record, recordSize);
    const int length = record[34];
    if (length > recordSize - kFixedPart)
        ReadFailed();
    TNodeRecord result;
    TExtended80 key;
    std::memcpy(key.data(), record, key.size());
    result.OrderKey = ExtendedFromBytes(key);
    result.ImageIndex = GetInt32(record + 10);
    result.SelectedIndex = GetInt32(record + 14);
    result.StateIndex = GetInt32(record + 18);
    result.OverlayIndex = GetInt32(record + 22);
    result.Data = GetInt32(record + 26);
    result.ChildCount = GetInt32(record + 30);
    result.Text.assign(reinterpret_cast<const char*>(record + kFixedPart),
                       static_cast<std::size_t>(length));
    return result;
}

void ApplyRecord(TMSTreeNode& Node, const TNodeRecord& Record) {
    // The stream's key replaces the one the node got when it was added.
    Node.SetText(Record.Text);
    Node.SetOrderKey(Record.OrderKey);
    Node.SetImageIndex(Record.ImageIndex);
    Node.SetSelectedIndex(Record.SelectedIndex);
    Node.SetStateIndex(Record.StateIndex);
    Node.SetOverlayIndex(Record.OverlayIndex);
    Node.SetData(Record.Data);
}

// Reads Count entries, each with its subtree, as the last children of Parent (nil: the top
// level). A list of pending levels stands in for recursion, so a deep stream cannot exhaust
// the stack; it grows only by nodes actually read, so a huge count in a short stream ends at
// the stream's end. A node is added only once its record has been read whole: a broken
// stream leaves exactly the nodes read before the fault.
void ReadEntries(TMSTreeNodes& Items, std::istream& Stream, TMSTreeNode* Parent,
                 std::int32_t Count) {
    struct TLevel {
        TMSTreeNode* Parent;
        std::int32_t Left;
    };
    std::vector<TLevel> levels;
    if (Count > 0)
        levels.push_back({Parent, Count});
    while (!levels.empty()) {
        TLevel& level = levels.back();
        TMSTreeNode* parent = level.Parent;
        if (--level.Left == 0)
            levels.pop_back();
        const TNodeRecord record = ReadRecord(Stream);
        TMSTreeNode* node = parent ? Items.AddChild(parent, "") : Items.Add(nullptr, "");
        ApplyRecord(*node, record);
        if (record.ChildCount > 0)
            levels.push_back({node, record.ChildCount});
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Node

void TMSTreeNode::WriteData(std::ostream& Stream) const {
    // The subtree in document order, without recursion.
    const TMSTreeNode* node = this;
    while (node) {
        WriteRecord(Stream, *node);
        if (node->FFirstChild) {
            node = node->FFirstChild;
            continue;
        }
        while (node != this && !node->FNextSibling)
            node = node->FParent;
        node = node == this ? nullptr : node->FNextSibling;
    }
}

void TMSTreeNode::ReadData(std::istream& Stream) {
    const TNodeRecord record = ReadRecord(Stream);
    ApplyRecord(*this, record);
    ReadEntries(*FOwner, Stream, this, record.ChildCount);
}

// ---------------------------------------------------------------------------------------------
// Collection

void TMSTreeNodes::WriteData(std::ostream& Stream) const {
    std::int32_t roots = 0;
    for (const TMSTreeNode* node = FFirstRoot; node; node = node->GetNextSibling())
        ++roots;
    unsigned char count[4];
    PutInt32(count, roots);
    WriteExact(Stream, count, 4);
    for (const TMSTreeNode* node = FFirstRoot; node; node = node->GetNextSibling())
        node->WriteData(Stream);
}

void TMSTreeNodes::ReadData(std::istream& Stream) {
    Clear();
    unsigned char count[4];
    ReadExact(Stream, count, 4);
    ReadEntries(*this, Stream, nullptr, GetInt32(count));
}

void TMSTreeNodes::Assign(const TMSTreeNodes& Source) {
    // Clearing first would empty the source too when it is this collection.
    if (&Source == this)
        return;
    std::stringstream buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    Source.WriteData(buffer);
    buffer.seekg(0);
    ReadData(buffer);
}
