#include "platform/IniFile.h"

#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t MaxFileSize = 64u << 20;

// A pipe or a device opened by mistake answers at once instead of holding the reader up.
int OpenWithoutWaiting(int FolderHandle, const std::string& FileName) {
    return ::openat(FolderHandle, FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// The open file Handle read to its end; nothing when a read fails or it holds more than
// MaxFileSize. A read that comes back shorter than asked ends it once at least KnownSize bytes
// (the size the file's status gave, when it was asked for) are in: a regular file's read comes
// back short only at its end on a local disk, and asking on only to hear of the end would cost
// one more call into the system per file, which a search reading 100,000 shortcut files feels.
// A network or user-space file system may answer short in the middle, though, and a file read to
// be written back must not lose its tail, so the known size is read whole. Anything else (a pipe,
// a device) ends at its first short answer.
std::optional<std::string> ReadToEnd(int Handle, std::size_t KnownSize = 0) {
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(Handle, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > MaxFileSize)
            return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (n == 0 || (static_cast<std::size_t>(n) < sizeof chunk && bytes.size() >= KnownSize))
            return bytes;
    }
}

bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

// A piece of the contents: the bytes from Begin up to, not including, End.
struct TSpan {
    std::size_t Begin = 0;
    std::size_t End = 0;
};

TSpan Trim(std::string_view Text, TSpan Span) {
    while (Span.Begin < Span.End && IsBlank(Text[Span.Begin]))
        ++Span.Begin;
    while (Span.End > Span.Begin && IsBlank(Text[Span.End - 1]))
        --Span.End;
    return Span;
}

std::string_view Slice(std::string_view Text, TSpan Span) {
    return Text.substr(Span.Begin, Span.End - Span.Begin);
}

// One line of the contents as the reader sees it.
struct TLine {
    TSpan Content;          // without the line break
    std::size_t Next = 0;   // where the following line starts
    bool IsSection = false; // "[" opens it
    bool SectionMatches = false;
    bool HasKey = false; // "key=value" (inside any section or none)
    TSpan Key;
    TSpan Value; // trimmed; when empty, placed just after "="
};

// Walks the contents line by line, calling Visit(line, inMatchingSection) until it returns
// false.
template <typename Visitor>
void ForEachLine(std::string_view Contents, std::string_view Section, Visitor&& Visit) {
    std::size_t pos = 0;
    if (Contents.starts_with("\xEF\xBB\xBF"))
        pos = 3;
    bool inSection = false;
    while (pos < Contents.size()) {
        TLine line;
        std::size_t end = pos;
        while (end < Contents.size() && Contents[end] != '\r' && Contents[end] != '\n')
            ++end;
        line.Content = {pos, end};
        line.Next = end;
        if (end < Contents.size())
            line.Next += Contents.substr(end, 2) == "\r\n" ? 2 : 1;

        const TSpan body = Trim(Contents, line.Content);
        if (body.Begin < body.End && Contents[body.Begin] == '[') {
            line.IsSection = true;
            const std::string_view rest = Slice(Contents, {body.Begin + 1, body.End});
            const auto close = rest.find(']');
            if (close != std::string_view::npos) {
                const TSpan name = Trim(Contents, {body.Begin + 1, body.Begin + 1 + close});
                line.SectionMatches = SameAsciiText(Slice(Contents, name), Section);
            }
            inSection = line.SectionMatches;
        } else {
            const auto eq = Slice(Contents, line.Content).find('=');
            if (eq != std::string_view::npos) {
                line.HasKey = true;
                line.Key = Trim(Contents, {line.Content.Begin, line.Content.Begin + eq});
                line.Value = Trim(Contents, {line.Content.Begin + eq + 1, line.Content.End});
                if (line.Value.Begin == line.Value.End)
                    line.Value = {line.Content.Begin + eq + 1, line.Content.Begin + eq + 1};
            }
        }
        if (!Visit(line, inSection))
            return;
        pos = line.Next;
    }
}

std::string CutToBuffer(std::string_view Text, std::size_t BufferSize) {
    Text = Text.substr(0, Text.find('\0'));
    if (BufferSize == 0)
        return {};
    return std::string(Text.substr(0, BufferSize - 1));
}

bool HasLineBreakOrNul(std::string_view Text) {
    return Text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::optional<std::string> ReadWholeFile(const std::string& FileName) {
    return ReadProfileFileAt(AT_FDCWD, FileName, nullptr);
}

} // namespace

std::string IniReadValue(std::string_view Contents, std::string_view Section, std::string_view Key,
                         std::string_view Default, std::size_t BufferSize) {
    std::optional<std::string_view> found;
    ForEachLine(Contents, Section, [&](const TLine& line, bool inSection) {
        if (inSection && line.HasKey && SameAsciiText(Slice(Contents, line.Key), Key)) {
            found = Slice(Contents, line.Value);
            return false;
        }
        return true;
    });
    if (!found)
        return CutToBuffer(Default, BufferSize);
    std::string_view value = *found;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return CutToBuffer(value, BufferSize);
}

std::optional<std::string> IniWriteValue(std::string_view Contents, std::string_view Section,
                                         std::string_view Key, std::string_view Value) {
    const auto trimmed = [](std::string_view s) {
        return !s.empty() && !IsBlank(s.front()) && !IsBlank(s.back());
    };
    if (HasLineBreakOrNul(Section) || HasLineBreakOrNul(Key) || HasLineBreakOrNul(Value) ||
        !trimmed(Section) || !trimmed(Key) || Section.find(']') != std::string_view::npos ||
        Key.find('=') != std::string_view::npos || Key.front() == '[')
        return std::nullopt;

    // Lines added at the end take the file's own line break (the first one in it).
    std::string_view lineBreak = "\r\n";
    if (const auto at = Contents.find_first_of("\r\n"); at != std::string_view::npos)
        lineBreak =
            Contents.substr(at, 2) == "\r\n" ? Contents.substr(at, 2) : Contents.substr(at, 1);

    std::optional<TSpan> value;         // the value to replace
    std::optional<TLine> lastInSection; // last non-blank line of the first matching section
    int matchingHeaders = 0;
    ForEachLine(Contents, Section, [&](const TLine& line, bool inSection) {
        if (inSection && line.HasKey && SameAsciiText(Slice(Contents, line.Key), Key)) {
            value = line.Value;
            return false;
        }
        if (line.SectionMatches)
            ++matchingHeaders;
        const TSpan body = Trim(Contents, line.Content);
        const bool blank = body.Begin == body.End;
        if (inSection && matchingHeaders == 1 && !blank)
            lastInSection = line;
        return true;
    });

    std::string result(Contents);
    const std::string entry = std::string(Key) + "=" + std::string(Value);
    if (value) {
        result.replace(value->Begin, value->End - value->Begin, Value);
    } else if (lastInSection) {
        // After a line that has a line break the new line takes the same one, which cannot
        // run together with whatever follows (a lone CR is never followed by LF).
        const std::size_t end = lastInSection->Content.End;
        if (lastInSection->Next > end)
            result.insert(lastInSection->Next,
                          entry + std::string(Contents.substr(end, lastInSection->Next - end)));
        else // the section's last line ends the file without a line break
            result.insert(lastInSection->Next, std::string(lineBreak) + entry);
    } else {
        const bool onlyByteOrderMark = result == "\xEF\xBB\xBF";
        if (!result.empty() && !onlyByteOrderMark && result.back() != '\n' && result.back() != '\r')
            result += lineBreak;
        result += "[" + std::string(Section) + "]" + std::string(lineBreak) + entry +
                  std::string(lineBreak);
    }
    return result;
}

std::optional<std::string> ReadProfileFileAt(int FolderHandle, const std::string& FileName,
                                             struct stat* Info) {
    const int handle = OpenWithoutWaiting(FolderHandle, FileName);
    if (handle < 0)
        return std::nullopt;
    std::optional<std::string> result;
    struct stat info {};
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode))
        result = ReadToEnd(handle, static_cast<std::size_t>(info.st_size));
    ::close(handle);
    if (result && Info)
        *Info = info;
    return result;
}

std::optional<std::string> ReadSmallFileAt(int FolderHandle, const std::string& FileName) {
    const int handle = OpenWithoutWaiting(FolderHandle, FileName);
    if (handle < 0)
        return std::nullopt;
    std::optional<std::string> result = ReadToEnd(handle);
    ::close(handle);
    return result;
}

std::string GetPrivateProfileString(std::string_view Section, std::string_view Key,
                                    std::string_view Default, std::size_t BufferSize,
                                    const std::string& FileName) {
    const auto contents = ReadWholeFile(FileName);
    if (!contents)
        return CutToBuffer(Default, BufferSize);
    return IniReadValue(*contents, Section, Key, Default, BufferSize);
}

bool WritePrivateProfileString(std::string_view Section, std::string_view Key,
                               std::string_view Value, const std::string& FileName) {
    std::string contents;
    struct stat info {};
    if (::stat(FileName.c_str(), &info) == 0) {
        auto existing = ReadWholeFile(FileName);
        if (!existing)
            return false;
        contents = std::move(*existing);
    } else if (errno != ENOENT || ::lstat(FileName.c_str(), &info) == 0) {
        // Not readable, or a link to nothing: creating a file wherever the link points
        // would be a surprise.
        return false;
    }
    const auto updated = IniWriteValue(contents, Section, Key, Value);
    if (!updated)
        return false;
    try {
        WriteFileAtomically(FileName, *updated);
    } catch (const EFCreateError&) {
        return false;
    }
    return true;
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident,
                                 std::string_view Default) const {
    return GetPrivateProfileString(Section, Ident, Default, ReadBufferSize, FFileName);
}

void TIniFile::WriteString(std::string_view Section, std::string_view Ident,
                           std::string_view Value) {
    if (!WritePrivateProfileString(Section, Ident, Value, FFileName))
        throw EIniFileException("Unable to write to " + FFileName);
}
