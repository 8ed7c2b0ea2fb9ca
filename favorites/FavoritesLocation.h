#pragma once

#include <string>

// The key of the current user's registry that names the user's shell folders.
inline constexpr const char* ShellFoldersKey =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The shell folder Name ("Favorites") as the user's registry stores it: the text up to its
// first NUL, not expanded, not normalised, not tested for existence. Empty when the value is
// missing, empty or not a string, or when the key can be neither opened nor created. Opening
// creates the key when it is missing.
std::string ReadShellFolder(const std::string& Name);
