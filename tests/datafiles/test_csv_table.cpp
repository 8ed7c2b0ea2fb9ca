// CSV as spreadsheets read it: quoting where RFC 4180 needs it, and no field that a spreadsheet
// would run as a formula.
#include "datafiles/CsvTable.h"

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

TEST(CsvTable, RecordsEndWithCrLf) {
    EXPECT_EQ(CsvText({{"a", "b"}, {"", "c,d"}, {}}), "a,b\r\n,\"c,d\"\r\n\r\n");
}

} // namespace
