#pragma once

// The current user's registry, kept in one text file in the syntax that regedit exports:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders]
//   "Favorites"="/home/me/Favorites"
//   "Cache"=hex(2):2f,00,74,00,6d,00,70,00,00,00
//   "Count"=dword:0000002a
//
// The file may be 8-bit (UTF-8) or, as regedit saves it, UTF-16LE with a byte-order mark; a
// change is written in the file's own encoding and line endings. Strings escape backslash and quote
// as \\ and \". hex(2) holds an expandable string as the UTF-16LE bytes regedit writes; hex: and
// hex(N): hold raw bytes of type binary and N; a long hex value may go on over lines ending in a
// backslash. Key and value names are matched without regard to ASCII case. Lines the reader cannot
// make sense of are skipped: a broken file can make values disappear, never make the program fail.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Value types, numbered as the registry numbers them (hex(N) may carry any other number).
enum TRegType : std::uint32_t {
    rtNone = 0,
    rtString = 1,
    rtExpandString = 2,
    rtBinary = 3,
    rtDword = 4,
    rtMultiString = 7,
};

// A value as a query hands it over: strings in UTF-8 with their terminating NUL, a dword as
// four little-endian bytes, other types as stored.
struct TRegValue {
    std::uint32_t Type = rtNone;
    std::string Data;
};

// The values of one open key, read when it was opened.
class TRegKey {
public:
    std::optional<TRegValue> QueryValue(const std::string& Name) const;

private:
    friend class TRegistryFile;
    std::vector<std::pair<std::string, TRegValue>> FValues;
};

class TRegistryFile {
public:
    // $XDG_CONFIG_HOME/mosswick/registry.reg, with ~/.config when XDG_CONFIG_HOME is not set.
    static std::string DefaultPath();

    explicit TRegistryFile(std::string Path = DefaultPath());

    // Opens SubKey below HKEY_CURRENT_USER (a leading backslash is allowed), adding its key
    // line to the file when it is missing; every other byte of the file is kept. Empty when
    // the key can be neither read nor added.
    std::optional<TRegKey> CreateKey(const std::string& SubKey) const;

    // Sets the string value Name of SubKey to Value, adding the key when it is missing. The line
    // goes after the key's last value, so it wins over an earlier line of the same name; every
    // other byte of the file is kept. False when it cannot be written, or when Name or Value
    // holds a line break or NUL.
    bool SetString(const std::string& SubKey, const std::string& Name,
                   const std::string& Value) const;

    // Opens SubKey without creating it: empty when it is missing or the file cannot be read.
    std::optional<TRegKey> OpenKey(const std::string& SubKey) const;

private:
    std::string FPath;
};
