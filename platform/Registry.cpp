#include "platform/Registry.h"

#include "platform/AsciiText.h"

#include <QString>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A registry of a few hundred keys is a few kilobytes; anything far larger is not ours to load.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;
constexpr std::string_view kHive = "HKEY_CURRENT_USER\\";
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

std::string_view TrimLeft(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
        S.remove_prefix(1);
    return S;
}

std::string_view Trim(std::string_view S) {
    S = TrimLeft(S);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
        S.remove_suffix(1);
    return S;
}

// Takes the first line off Rest: the line without its line feed, nor a carriage return before
// it.
std::string_view TakeLine(std::string_view& Rest) {
    const std::size_t end = Rest.find('\n');
    std::string_view line = Rest.substr(0, end);
    Rest.remove_prefix(end == std::string_view::npos ? Rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    C = AsciiLower(C);
    return C >= 'a' && C <= 'f' ? C - 'a' + 10 : -1;
}

// Reads a quoted text at the front of S (S starts at the opening quote), undoing \\ and \".
// Any other backslash stands for itself. Empty when the closing quote is missing.
std::optional<std::string> TakeQuoted(std::string_view& S) {
    std::string out;
    for (std::size_t i = 1; i < S.size(); ++i) {
        const char c = S[i];
        if (c == '"') {
            S.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < S.size() && (S[i + 1] == '\\' || S[i + 1] == '"'))
            ++i;
        out += S[i];
    }
    return std::nullopt;
}

// The inverse of TakeQuoted, without the quotes.
std::string EscapeQuoted(const std::string& Text) {
    std::string out;
    for (const char c : Text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// "aa,bb, 0c": one or two hex digits per byte; empty text is no bytes.
std::optional<std::string> ParseHexBytes(std::string_view S) {
    std::string bytes;
    S = Trim(S);
    if (S.empty())
        return bytes;
    while (true) {
        const std::size_t comma = S.find(',');
        const std::string_view token = Trim(S.substr(0, comma));
        if (token.empty() || token.size() > 2)
            return std::nullopt;
        int value = 0;
        for (const char c : token) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + d;
        }
        bytes += static_cast<char>(value);
        if (comma == std::string_view::npos)
            return bytes;
        S.remove_prefix(comma + 1);
    }
}

// Strings that regedit writes as hex keep their UTF-16LE bytes; we hand them over in UTF-8.
std::string Utf16LeToUtf8(const std::string& Bytes) {
    std::u16string units(Bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(Bytes[2 * i]) |
                                         static_cast<unsigned char>(Bytes[2 * i + 1]) << 8);
    const QByteArray utf8 =
        QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

struct TParsedValue {
    std::string Name;
    std::optional<TRegValue> Value; // empty: the line deletes the value ("Name"=-)
};

// One value line, with the lines it continues onto already joined. Empty when it is broken.
std::optional<TParsedValue> ParseValueLine(std::string_view Line) {
    TParsedValue parsed;
    if (Line.front() == '@') {
        Line.remove_prefix(1);
    } else {
        auto name = TakeQuoted(Line);
        if (!name)
            return std::nullopt;
        parsed.Name = std::move(*name);
    }
    Line = TrimLeft(Line);
    if (Line.empty() || Line.front() != '=')
        return std::nullopt;
    Line = Trim(Line.substr(1));

    TRegValue value;
    if (!Line.empty() && Line.front() == '"') {
        auto text = TakeQuoted(Line);
        if (!text || !Trim(Line).empty())
            return std::nullopt;
        value.Type = rtString;
        value.Data = std::move(*text) + '\0';
    } else if (Line == "-") {
        return parsed;
    } else if (StartsWithAsciiText(Line, "dword:")) {
        const std::string_view digits = Line.substr(6);
        if (digits.empty() || digits.size() > 8)
            return std::nullopt;
        std::uint32_t number = 0;
        for (const char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            number = number * 16 + static_cast<std::uint32_t>(d);
        }
        value.Type = rtDword;
        for (int i = 0; i < 4; ++i)
            value.Data += static_cast<char>((number >> (8 * i)) & 0xff);
    } else if (StartsWithAsciiText(Line, "hex")) {
        Line.remove_prefix(3);
        value.Type = rtBinary;
        if (!Line.empty() && Line.front() == '(') {
            const std::size_t close = Line.find(')');
            if (close == std::string_view::npos || close < 2 || close > 9)
                return std::nullopt;
            std::uint32_t type = 0;
            for (const char c : Line.substr(1, close - 1)) {
                const int d = HexDigit(c);
                if (d < 0)
                    return std::nullopt;
                type = type * 16 + static_cast<std::uint32_t>(d);
            }
            value.Type = type;
            Line.remove_prefix(close + 1);
        }
        if (Line.empty() || Line.front() != ':')
            return std::nullopt;
        auto bytes = ParseHexBytes(Line.substr(1));
        if (!bytes)
            return std::nullopt;
        const bool text =
            value.Type == rtString || value.Type == rtExpandString || value.Type == rtMultiString;
        value.Data = text ? Utf16LeToUtf8(*bytes) : std::move(*bytes);
    } else {
        return std::nullopt;
    }
    parsed.Value = std::move(value);
    return parsed;
}

std::string KeyLineName(const std::string& SubKey) {
    std::string_view sub = SubKey;
    while (!sub.empty() && sub.front() == '\\')
        sub.remove_prefix(1);
    return std::string(kHive) + std::string(sub);
}

struct TFileText {
    bool Exists = false;
    std::string Bytes;
};

// regedit saves its exports as UTF-16LE with a byte-order mark; older ones, and files written by
// hand, are 8-bit. The text is worked on in UTF-8 and written back in the file's own encoding.
constexpr std::string_view kUtf16Bom = "\xff\xfe";

struct TRegText {
    bool Exists = false;
    bool Utf16 = false;
    // False when the bytes do not come back unchanged from the text (broken UTF-16): such a
    // file is read but never written, so nothing in it is lost.
    bool Writable = true;
    std::string Text; // UTF-8 or the file's 8-bit bytes
};

std::string EncodeUtf16Le(const std::string& Utf8) {
    const QString text = QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
    std::string bytes(kUtf16Bom);
    bytes.reserve(bytes.size() + 2 * static_cast<std::size_t>(text.size()));
    for (const QChar unit : text) {
        bytes += static_cast<char>(unit.unicode() & 0xff);
        bytes += static_cast<char>(unit.unicode() >> 8);
    }
    return bytes;
}

TRegText DecodeFile(const TFileText& File) {
    TRegText text;
    text.Exists = File.Exists;
    if (File.Bytes.compare(0, kUtf16Bom.size(), kUtf16Bom) != 0) {
        text.Text = File.Bytes;
        return text;
    }
    text.Utf16 = true;
    text.Text = Utf16LeToUtf8(File.Bytes.substr(kUtf16Bom.size()));
    text.Writable = EncodeUtf16Le(text.Text) == File.Bytes;
    return text;
}

std::string EncodeFile(const TRegText& Text) {
    return Text.Utf16 ? EncodeUtf16Le(Text.Text) : Text.Text;
}

// The whole file, or empty when it exists but cannot be read (a folder, too large, no access).
std::optional<TFileText> ReadRegistryFile(const std::string& Path) {
    TFileText file;
    if (Path.empty())
        return std::nullopt;
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return file;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(fd);
        return std::nullopt;
    }
    file.Exists = true;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        file.Bytes.append(buffer, static_cast<std::size_t>(n));
        if (file.Bytes.size() > static_cast<std::size_t>(kMaxFileSize)) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return file;
}

std::optional<TRegText> ReadRegistryText(const std::string& Path) {
    const auto file = ReadRegistryFile(Path);
    if (!file)
        return std::nullopt;
    return DecodeFile(*file);
}

// The line ending the text already uses: CR LF when its first line ends so.
std::string LineEnding(const std::string& Text) {
    const std::size_t firstEnd = Text.find('\n');
    return firstEnd != std::string::npos && firstEnd > 0 && Text[firstEnd - 1] == '\r' ? "\r\n"
                                                                                       : "\n";
}

// Text with the key line appended after a blank line (the header first in an empty file).
std::string WithKeyAppended(std::string Text, const std::string& KeyName) {
    const std::string eol = LineEnding(Text);
    if (Text.empty())
        Text = std::string(kHeader) + eol;
    else if (Text.back() != '\n')
        Text += eol;
    if (Text.size() < 2 * eol.size() ||
        Text.compare(Text.size() - 2 * eol.size(), 2 * eol.size(), eol + eol) != 0)
        Text += eol;
    return Text + "[" + KeyName + "]" + eol;
}

// Where a value line goes so that it is the key's last word: after the last line that is not
// blank in the key's last block. npos when the text has no such key.
std::size_t EndOfLastBlock(const std::string& Text, const std::string& KeyName) {
    std::size_t insert = std::string::npos;
    bool inKey = false;
    std::string_view rest = Text;
    while (!rest.empty()) {
        const std::string_view line = Trim(TakeLine(rest));
        const std::size_t next = Text.size() - rest.size();
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.rfind(']');
            inKey = close != std::string_view::npos && Trim(line.substr(close + 1)).empty() &&
                    SameAsciiText(line.substr(1, close - 1), KeyName);
            if (inKey)
                insert = next;
        } else if (inKey && !line.empty()) {
            insert = next;
        }
    }
    return insert;
}

// Finds the key in the text; its values are those of every block of that key, later lines
// overriding earlier ones as an import would.
using TValues = std::vector<std::pair<std::string, TRegValue>>;

std::optional<TValues> FindKey(const std::string& Text, const std::string& KeyName) {
    TValues Values;
    bool found = false;
    bool inKey = false;
    std::string_view rest = Text;
    while (!rest.empty()) {
        const std::string_view line = TrimLeft(TakeLine(rest));
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // A key line that does not close names no key: its values belong to nothing.
            const std::size_t close = line.rfind(']');
            inKey = close != std::string_view::npos && Trim(line.substr(close + 1)).empty() &&
                    SameAsciiText(line.substr(1, close - 1), KeyName);
            found = found || inKey;
            continue;
        }
        if (!inKey || (line.front() != '"' && line.front() != '@'))
            continue;
        // Long hex values go on over lines that end in a backslash.
        std::string joined;
        std::string_view full = line;
        if (line.back() == '\\') {
            joined.assign(line.substr(0, line.size() - 1));
            while (!rest.empty()) {
                const std::string_view more = Trim(TakeLine(rest));
                if (!more.empty() && more.back() == '\\') {
                    joined.append(more.substr(0, more.size() - 1));
                    continue;
                }
                joined.append(more);
                break;
            }
            full = joined;
        }
        auto parsed = ParseValueLine(full);
        if (!parsed)
            continue;
        auto it = Values.begin();
        while (it != Values.end() && !SameAsciiText(it->first, parsed->Name))
            ++it;
        if (it != Values.end())
            Values.erase(it);
        if (parsed->Value)
            Values.emplace_back(std::move(parsed->Name), std::move(*parsed->Value));
    }
    if (!found)
        return std::nullopt;
    return Values;
}

// Replaces the file in one step, so a crash never leaves half a registry behind.
bool WriteAtomically(const std::string& Path, const std::string& Bytes, bool Existed) {
    std::string target = Path;
    mode_t mode = 0600;
    if (Existed) {
        // Write through a link to where it points, so a linked-in dotfile stays linked.
        if (char* real = ::realpath(Path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0)
            mode = st.st_mode & 07777;
    } else {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(target).parent_path();
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return false;
    }
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < Bytes.size()) {
        const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace

std::optional<TRegValue> TRegKey::QueryValue(const std::string& Name) const {
    for (const auto& [name, value] : FValues)
        if (SameAsciiText(name, Name))
            return value;
    return std::nullopt;
}

std::string TRegistryFile::DefaultPath() {
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || home[0] != '/')
            return {};
        config = std::string(home) + "/.config";
    }
    return config + "/mosswick/registry.reg";
}

TRegistryFile::TRegistryFile(std::string Path) : FPath(std::move(Path)) {}

std::optional<TRegKey> TRegistryFile::OpenKey(const std::string& SubKey) const {
    const auto file = ReadRegistryText(FPath);
    if (!file)
        return std::nullopt;
    auto values = FindKey(file->Text, KeyLineName(SubKey));
    if (!values)
        return std::nullopt;
    TRegKey key;
    key.FValues = std::move(*values);
    return key;
}

std::optional<TRegKey> TRegistryFile::CreateKey(const std::string& SubKey) const {
    auto file = ReadRegistryText(FPath);
    if (!file)
        return std::nullopt;
    const std::string keyName = KeyLineName(SubKey);
    if (auto values = FindKey(file->Text, keyName)) {
        TRegKey key;
        key.FValues = std::move(*values);
        return key;
    }
    if (!file->Writable)
        return std::nullopt;
    file->Text = WithKeyAppended(std::move(file->Text), keyName);
    if (!WriteAtomically(FPath, EncodeFile(*file), file->Exists))
        return std::nullopt;
    return TRegKey();
}

bool TRegistryFile::SetString(const std::string& SubKey, const std::string& Name,
                              const std::string& Value) const {
    // A value line is one line: a line break would end it early and let the rest be read as
    // lines of their own.
    for (const std::string* part : {&Name, &Value})
        if (part->find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            return false;
    auto file = ReadRegistryText(FPath);
    if (!file || !file->Writable)
        return false;
    const std::string keyName = KeyLineName(SubKey);
    std::string& text = file->Text;
    const std::string eol = LineEnding(text);
    std::size_t insert = EndOfLastBlock(text, keyName);
    if (insert == std::string::npos) {
        text = WithKeyAppended(std::move(text), keyName);
        insert = text.size();
    }
    std::string line;
    if (insert > 0 && text[insert - 1] != '\n') {
        line += eol; // the file ended without a line break
    } else {
        // A line that ends in a backslash goes on over the next one: keep ours apart.
        std::size_t end = insert > 0 ? insert - 1 : 0;
        if (end > 0 && text[end - 1] == '\r')
            --end;
        if (end > 0 && text[end - 1] == '\\')
            line += eol;
    }
    line += "\"" + EscapeQuoted(Name) + "\"=\"" + EscapeQuoted(Value) + "\"" + eol;
    text.insert(insert, line);
    return WriteAtomically(FPath, EncodeFile(*file), file->Exists);
}
