#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

// Reading and writing one value of a profile (INI) file, such as the address of an Internet
// shortcut, with the rules Windows programs expect of these files:
// - a section starts at a line "[name]"; a line that opens with "[" but never closes it starts
//   a section that nothing matches;
// - section and key are matched without regard to ASCII letter case; the first matching key
//   of the first matching section wins (a later section of the same name is searched only for
//   keys the earlier ones lack);
// - blanks around the key and the value are dropped, and one pair of surrounding quotes (" or ')
//   is stripped from the value, which ends at a NUL byte and is cut to BufferSize - 1 bytes;
// - lines end with CR LF, LF or CR alone; a UTF-8 byte-order mark before the first line is
//   skipped.
// The writer changes the one value in place, or adds the key at the end of its section, or the
// section at the end of the file; every other byte, line endings included, stays as it was.

// The value of Key in Section of the profile text Contents, else Default, cut to fit a buffer of
// BufferSize bytes including its terminating NUL.
std::string IniReadValue(std::string_view Contents, std::string_view Section, std::string_view Key,
                         std::string_view Default, std::size_t BufferSize);

// Contents with Key in Section set to Value, or nothing when the entry cannot be stored as one
// line (a line break or NUL in any part, an empty or malformed section or key).
std::optional<std::string> IniWriteValue(std::string_view Contents, std::string_view Section,
                                         std::string_view Key, std::string_view Value);

// The same on a file (a disk path). A file that is missing, unreadable, not a regular file or
// larger than the reader takes (64 MiB) yields Default.
std::string GetPrivateProfileString(std::string_view Section, std::string_view Key,
                                    std::string_view Default, std::size_t BufferSize,
                                    const std::string& FileName);

// The whole of the profile file FileName, relative to the open folder FolderHandle (AT_FDCWD:
// the working folder), and its status in Info when given; nothing when it is missing,
// unreadable, not a regular file or larger than the reader takes. A walk over many files of a
// folder opens each relative to the folder, so that no path is looked up from the top again.
std::optional<std::string> ReadProfileFileAt(int FolderHandle, const std::string& FileName,
                                             struct stat* Info);

// The same for the many small files a search reads, one call into the system fewer each: no
// status is asked for, so a file that is not a regular one is read too, without waiting and
// within the same size; and with no size known, the first short read ends the file, which a
// network file system may answer in the middle. For reading only, never for a file to be written
// back.
std::optional<std::string> ReadSmallFileAt(int FolderHandle, const std::string& FileName);

// False when the file cannot be read whole or replaced. A missing file is created; a folder or
// a dangling link at the path is refused. The file is replaced atomically, so a failure leaves
// it as it was.
bool WritePrivateProfileString(std::string_view Section, std::string_view Key,
                               std::string_view Value, const std::string& FileName);

// A profile file by name, read through a buffer of 2048 bytes; a failed write raises
// EIniFileException "Unable to write to %s".
class TIniFile {
public:
    static constexpr std::size_t ReadBufferSize = 2048;

    explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

    const std::string& FileName() const { return FFileName; }
    std::string ReadString(std::string_view Section, std::string_view Ident,
                           std::string_view Default) const;
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);

private:
    std::string FFileName;
};
