#pragma once

// Titles as file names. A bookmark's title may hold anything: "/", NUL and other control
// characters, "..", a leading dot (a hidden file, which the tree leaves out), trailing dots or
// blanks, a thousand characters, the name of its sibling. Each still gets a name of its own, one
// entry inside the folder being written, never a path that leads elsewhere.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

// How far a name may be changed to suit the file system.
enum class TNameStrictness {
    Faithful, // only what any file system and the tree need
    Portable, // also no < > : " | ? *, which Windows file systems refuse
};

// Title as one file name of at most MaxBytes bytes (cut between characters): bytes that are not
// UTF-8 kept as they are (mended to U+FFFD when Portable), bidirectional controls dropped,
// control characters turned into blanks, "/" and "\" (the tree's separator) into
// "_", trailing dots and blanks dropped, a leading dot turned into "_". When nothing is left,
// Fallback under the same rules, else "_".
std::string SafeFileName(std::string_view Title, std::size_t MaxBytes, std::string_view Fallback,
                         TNameStrictness Strictness = TNameStrictness::Faithful);

// The names given out inside one new folder, so that no two entries get the same one: a name
// already taken gets " (2)", " (3)" ... before its extension.
class TFolderNames {
public:
    // A name not taken yet: the safe form of Title, numbered when needed, plus Extension (such as
    // ".url"), at most MaxBytes bytes in all. It counts as taken from now on.
    std::string Claim(std::string_view Title, std::string_view Extension, std::size_t MaxBytes,
                      std::string_view Fallback,
                      TNameStrictness Strictness = TNameStrictness::Faithful);

private:
    std::unordered_set<std::string> FTaken;
};
