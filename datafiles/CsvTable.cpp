/*
 * Turns lists of text fields into CSV text: CsvText joins fields that CsvField has first made fit
 * to stand between commas.
 */
#include "datafiles/CsvTable.h"

#include "datafiles/Utf8Escape.h"

std::string CsvField(std::string_view Text) {
    std::string field;
    if (!Text.empty() && std::string_view("=+-@\t\r").find(Text.front()) != std::string_view::npos)
        field += '\'';
    field += Utf8Escaped(Text);
    // The test sees the field with its escapes and apostrophe in place, so "=1,2" becomes "'=1,2"
    // and is then put in quotes.
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvText(const std::vector<TCsvRecord>& Records) {
    std::string text;
    for (const TCsvRecord& record : Records) {
        for (std::size_t i = 0; i < record.size(); ++i) {
            if (i > 0)
                text += ',';
            text += CsvField(record[i]);
        }
        text += "\r\n";
    }
    return text;
}
