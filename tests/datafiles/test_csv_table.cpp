// CSV as spreadsheets read it: quoting where RFC 4180 needs it, and no field that a spreadsheet
// would run as a formula.
#include "datafiles/CsvTable.h"
#include "datafiles/Utf8Escape.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvTable, FieldsAreQuotedOnlyWhereNeededAndNeverRunAsFormulas) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "'\tTab"},
        {"a=b", "a=b"}, // only a leading sign counts
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.text), c.written) << c.text;
}

// Bytes that are not UTF-8 (a file name from another system, a server's phrase) are written as
// U+FFFD and their two hex digits, and U+FFFD itself byte by byte, so that the file is UTF-8 and
// every field can be turned back into the bytes it came from.
TEST(CsvTable, BytesThatAreNotUtf8AreWrittenAsAnEscape) {
    const std::string mark = "\xEF\xBF\xBD"; // U+FFFD
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"bad\xFF\xFE.url", "bad" + mark + "FF" + mark + "FE.url"},
        {"caf\xE9", "caf" + mark + "E9"},                          // Latin-1
        {"\xC3", mark + "C3"},                                     // cut short at the end
        {"\xC3(", mark + "C3("},                                   // cut short by ASCII
        {"\xC0\xAF", mark + "C0" + mark + "AF"},                   // overlong "/"
        {"\xED\xA0\x80", mark + "ED" + mark + "A0" + mark + "80"}, // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", mark + "F4" + mark + "90" + mark + "80" + mark + "80"}, // > U+10FFFF
        {"a" + mark + "b", "a" + mark + "EF" + mark + "BF" + mark + "BDb"},
        {"\xF0\x9F\x94\x96 \xE2\x82\xAC", "\xF0\x9F\x94\x96 \xE2\x82\xAC"}, // kept as it is
        {"=\xFF", "'=" + mark + "FF"},
        {"\xFF,\"", "\"" + mark + "FF,\"\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.text), c.written) << c.text;
}

// The escape reads back as the very bytes it stands for; a text the escape did not write (a
// U+FFFD of a browser's own, an escape of a byte that is UTF-8) is left as it is.
TEST(CsvTable, TheEscapeReadsBackAsItsBytes) {
    const std::string mark = "\xEF\xBF\xBD"; // U+FFFD
    for (const std::string& bytes :
         {std::string("caf\xE9 \xFF"), std::string("\xC3("), std::string("\xED\xA0\x80"),
          "a" + mark + "b", mark + "E9", std::string("caf\xC3\xA9"), std::string(),
          std::string("\x01\x7F\xF4\x90\x80\x80")})
        EXPECT_EQ(Utf8Unescaped(Utf8Escaped(bytes)), bytes) << bytes;
    for (const std::string& foreign : {"a" + mark + "b", mark + "41", mark + "e9", mark + "E",
                                       mark + "C3" + mark + "A9", mark + "FF" + mark})
        EXPECT_EQ(Utf8Unescaped(foreign), foreign) << foreign;
}

TEST(CsvTable, RecordsEndWithCrLf) {
    EXPECT_EQ(CsvText({{"a", "b"}, {"", "c,d"}, {}}), "a,b\r\n,\"c,d\"\r\n\r\n");
}

} // namespace
