#include "datafiles/ValueStream.h"
#include "platform/Errors.h"
#include "tests/datafiles/ValueBytes.h"
#include "tests/support/Failures.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace std::string_literals;

using mosswick::test::Bytes;
using mosswick::test::ErrorOf;

namespace {

std::string Written(const std::function<void(TWriter&)>& Write) {
    TMemoryStream stream;
    {
        TWriter writer(stream, 4096);
        Write(writer);
    }
    return stream.Bytes();
}

// The message of the EReadError that Read raises on Input, or "(none)".
std::string ReadError(const std::string& Input, const std::function<void(TReader&)>& Read) {
    return ErrorOf([&] {
        TMemoryStream stream(Input);
        TReader reader(stream, 4096);
        Read(reader);
    });
}

// A source that cannot tell its size, like a pipe: the reader must take what arrives.
class TSizelessStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    std::uint64_t Remaining() const override { return std::numeric_limits<std::uint64_t>::max(); }
};

} // namespace

TEST(ValueStreamWriter, IntegersTakeTheSmallestForm) {
    const struct {
        std::int32_t Value;
        std::string Expected;
    } cases[] = {
        {1, Bytes({0x02, 0x01})},
        {-1, Bytes({0x02, 0xFF})},
        {127, Bytes({0x02, 0x7F})},
        {-128, Bytes({0x02, 0x80})},
        {128, Bytes({0x03, 0x80, 0x00})},
        {200, Bytes({0x03, 0xC8, 0x00})},
        {-129, Bytes({0x03, 0x7F, 0xFF})},
        {32767, Bytes({0x03, 0xFF, 0x7F})},
        {-32768, Bytes({0x03, 0x00, 0x80})},
        {32768, Bytes({0x04, 0x00, 0x80, 0x00, 0x00})},
        {70000, Bytes({0x04, 0x70, 0x11, 0x01, 0x00})},
        {std::numeric_limits<std::int32_t>::min(), Bytes({0x04, 0x00, 0x00, 0x00, 0x80})},
        {std::numeric_limits<std::int32_t>::max(), Bytes({0x04, 0xFF, 0xFF, 0xFF, 0x7F})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written([&](TWriter& w) { w.WriteInteger(c.Value); }), c.Expected) << c.Value;
        TMemoryStream stream(c.Expected);
        EXPECT_EQ(TReader(stream, 16).ReadInteger(), c.Value);
    }
}

TEST(ValueStreamWriter, TextForms) {
    const std::string a255(255, 'a'), a256(256, 'a');
    EXPECT_EQ(Written([](TWriter& w) { w.WriteString(""); }), Bytes({0x06, 0x00}));
    EXPECT_EQ(Written([&](TWriter& w) { w.WriteString(a255); }), Bytes({0x06, 0xFF}) + a255);
    EXPECT_EQ(Written([&](TWriter& w) { w.WriteString(a256); }),
              Bytes({0x0C, 0x00, 0x01, 0x00, 0x00}) + a256);
    EXPECT_EQ(Written([](TWriter& w) { w.WriteString("Caf\xC3\xA9"); }),
              Bytes({0x14, 0x05, 0x00, 0x00, 0x00}) + "Caf\xC3\xA9");
    EXPECT_EQ(Written([](TWriter& w) { w.WriteListBegin(), w.WriteListEnd(); }),
              Bytes({0x01, 0x00}));
}

TEST(ValueStream, RoundTrip) {
    const std::vector<std::string> texts = {
        "",
        "plain",
        std::string(255, 'x'),
        std::string(256, 'y'),
        std::string(70000, 'z'),
        "\\Caf\xC3\xA9\\\xE2\x82\xAC.url",
        "bad \xFF\xC3 UTF-8", // a file name need not be valid UTF-8; it comes back unchanged
        "nul\0inside"s};
    TMemoryStream stream;
    {
        TWriter writer(stream, 7); // a small buffer, so that values straddle its ends
        writer.WriteListBegin();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            writer.WriteString(texts[i]);
            writer.WriteInteger(static_cast<std::int32_t>(i) * 40000 - 100000);
        }
        writer.WriteListEnd();
    }
    stream.SetPosition(0);
    TReader reader(stream, 5);
    reader.ReadListBegin();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_FALSE(reader.EndOfList());
        EXPECT_EQ(reader.ReadString(), texts[i]);
        EXPECT_EQ(reader.ReadInteger(), static_cast<std::int32_t>(i) * 40000 - 100000);
    }
    EXPECT_TRUE(reader.EndOfList());
    reader.ReadListEnd();
}

TEST(ValueStreamWriter, BytesReachTheStreamWhenTheBufferIsFullOrFlushed) {
    TMemoryStream stream;
    {
        TWriter writer(stream, 4);
        writer.WriteInteger(1);
        writer.WriteInteger(2);
        EXPECT_EQ(stream.Bytes(), "");
        writer.WriteListBegin();
        EXPECT_EQ(stream.Bytes(), Bytes({2, 1, 2, 2}));
        writer.FlushBuffer();
        EXPECT_EQ(stream.Bytes().size(), 5u);
        writer.WriteListEnd();
    }
    EXPECT_EQ(stream.Bytes(), Bytes({2, 1, 2, 2, 1, 0}));
}

TEST(ValueStreamReader, OlderTextForms) {
    const struct {
        const char* Name;
        std::string Input;
        std::string Expected;
    } cases[] = {
        {"short, Windows-1252", Bytes({0x06, 3, 0x80, 0xE9, 0x81}), "\xE2\x82\xAC\xC3\xA9\xC2\x81"},
        {"long, Windows-1252", Bytes({0x0C, 2, 0, 0, 0, 0x93, 0x9F}), "\xE2\x80\x9C\xC5\xB8"},
        {"wide", Bytes({0x12, 2, 0, 0, 0, 'A', 0, 0xE9, 0}), "A\xC3\xA9"},
        {"wide pair", Bytes({0x12, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        {"wide, lone high", Bytes({0x12, 2, 0, 0, 0, 0x3D, 0xD8, 'x', 0}), "\xEF\xBF\xBDx"},
        {"wide, lone low", Bytes({0x12, 1, 0, 0, 0, 0x00, 0xDE}), "\xEF\xBF\xBD"},
        {"wide, high at the end", Bytes({0x12, 1, 0, 0, 0, 0x00, 0xD8}), "\xEF\xBF\xBD"},
        {"UTF-8 taken as it is", Bytes({0x14, 2, 0, 0, 0, 0xC3, 0x28}), "\xC3\x28"},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.Input);
        EXPECT_EQ(TReader(stream, 4096).ReadString(), c.Expected) << c.Name;
    }
}

TEST(ValueStreamReader, WrongKindOfValue) {
    const auto integer = [](TReader& r) { r.ReadInteger(); };
    const auto text = [](TReader& r) { r.ReadString(); };
    const auto listBegin = [](TReader& r) { r.ReadListBegin(); };
    const auto listEnd = [](TReader& r) { r.ReadListEnd(); };
    const struct {
        const char* Name;
        std::string Input;
        std::function<void(TReader&)> Read;
    } cases[] = {
        {"text where an integer stands", Bytes({0x06, 1, 'a'}), integer},
        {"integer where a text stands", Bytes({0x02, 1}), text},
        {"list end where an integer stands", Bytes({0x00}), integer},
        {"unknown tag as integer", Bytes({0x05, 0, 0, 0, 0}), integer},
        {"unknown tag as text", Bytes({0xFF, 0}), text},
        {"no list start", Bytes({0x00}), listBegin},
        {"no list end", Bytes({0x01}), listEnd},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadError(c.Input, c.Read), "Invalid property value") << c.Name;
}

TEST(ValueStreamReader, DataEndingInsideAValue) {
    const std::string complete =
        Bytes({0x01, 0x04, 1,    2, 3, 4, 0x03, 1,   2, 0x06, 2, 'a', 'b', 0x0C, 1,   0,   0,
               0,    'c',  0x12, 1, 0, 0, 0,    'd', 0, 0x14, 1, 0,   0,   0,    'e', 0x00});
    const auto readAll = [](TReader& r) {
        r.ReadListBegin();
        r.ReadInteger(), r.ReadInteger();
        for (int i = 0; i < 4; ++i)
            r.ReadString();
        EXPECT_TRUE(r.EndOfList());
        r.ReadListEnd();
    };
    EXPECT_EQ(ReadError(complete, readAll), "(none)");
    for (std::size_t cut = 0; cut < complete.size(); ++cut)
        EXPECT_EQ(ReadError(complete.substr(0, cut), readAll), "Stream read error") << cut;
    EXPECT_EQ(ReadError("", [](TReader& r) { r.EndOfList(); }), "Stream read error");
}

TEST(ValueStreamReader, LengthBeyondTheDataFailsAtOnce) {
    for (const std::string& input :
         {Bytes({0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'}), Bytes({0x12, 0xFF, 0xFF, 0xFF, 0xFF}),
          Bytes({0x14, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}), Bytes({0x06, 0xFF}) + std::string(254, 'a')})
        EXPECT_EQ(ReadError(input, [](TReader& r) { r.ReadString(); }), "Stream read error");
}

TEST(ValueStreamReader, SourceOfUnknownSize) {
    const std::string text(300000, 'p');
    TSizelessStream whole(Bytes({0x0C, 0xE0, 0x93, 0x04, 0x00}) + text);
    EXPECT_EQ(TReader(whole, 4096).ReadString(), text);

    TSizelessStream cut(Bytes({0x14, 0xFF, 0xFF, 0xFF, 0x7F}) + text);
    TReader reader(cut, 4096);
    EXPECT_THROW(reader.ReadString(), EReadError);
}
