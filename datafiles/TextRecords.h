#pragma once

// What the text data files of our own share (reasons, history, exclusions): a header line that
// names the format and its version, then one record per line, each line ended by a line feed,
// fields separated by a tab. In text fields "%", the tab, line breaks and every other control
// character are written as "%" and two hex digits, so that no outside text can break a line or a
// field. A file is taken whole or not at all: a newer version, a line cut short or any field that
// does not read makes the whole file unreadable (EReadError).

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kRecordFieldSeparator = '\t';

// Appends Text to Out with the escapes above.
void AppendEscaped(std::string& Out, std::string_view Text);

// Reads the records of a file's text, line by line, after checking its header.
class TRecordReader {
public:
    // Kind names the file in the errors: EReadError "Invalid <Kind> (line N)".
    TRecordReader(std::string_view Text, std::string_view Header, std::string Kind);

    // Takes the next record, which must have exactly FieldCount fields; false after the last.
    bool Next(std::size_t FieldCount);
    // A field of the record, as written.
    std::string_view Field(std::size_t Index) const { return FFields[Index]; }
    // A text field with its escapes undone.
    std::string Text(std::size_t Index) const { return Unescaped(FFields[Index]); }
    std::string Unescaped(std::string_view Field) const;
    // A field that is one decimal number of type T, and nothing else.
    template <class T> T Number(std::size_t Index) const { return NumberIn<T>(FFields[Index]); }
    template <class T> T NumberIn(std::string_view Field) const {
        T value{};
        const auto [end, error] = std::from_chars(Field.data(), Field.data() + Field.size(), value);
        if (Field.empty() || error != std::errc() || end != Field.data() + Field.size())
            Invalid();
        return value;
    }
    // Refuses the file at the current line.
    [[noreturn]] void Invalid() const;

private:
    std::string_view FRest;
    std::string FKind;
    std::size_t FLine = 0;
    std::vector<std::string_view> FFields;
};

// Reads the whole data file at FileName, when there is one, and hands its text to Parse. False
// when there is no file. A file larger than any the program writes, or one that Parse refuses,
// is EReadError "The <Kind> "<FileName>" is not used: <why>"; one that cannot be opened is
// EFOpenError.
bool ReadTextDataFile(const std::string& FileName, std::string_view Kind,
                      const std::function<void(std::string_view Text)>& Parse);
