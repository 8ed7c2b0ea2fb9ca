#pragma once

#include <functional>
#include <string>

// The key of the current user's registry that names the user's shell folders.
inline constexpr const char* ShellFoldersKey =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The title of the folder chooser of a first start.
inline constexpr const char* ChooseFavoritesTitle = "Choose your Favorites folder";

// The shell folder Name ("Favorites") as the user's registry stores it: the text up to its
// first NUL, not expanded, not normalised, not tested for existence. Empty when the value is
// missing, empty or not a string, or when the key can be neither opened nor created. Opening
// creates the key when it is missing.
std::string ReadShellFolder(const std::string& Name);

// Where a run's Favorites folder may come from besides the registry file.
struct TFavoritesChoice {
    // A folder named on the command line: used for this run; the registry file is not touched.
    std::string CommandLineFolder;
    // Asks the user for a folder; empty when the user cancels.
    std::function<std::string()> ChooseFolder;
};

// The run's Favorites folder. When the registry has no "Favorites" value (none, or an empty
// string) the user is asked for one, and the folder chosen is stored as the value. Empty, as
// ReadShellFolder, when there is none: the chooser was cancelled, the value is of another type,
// or the key can be neither opened nor created. A folder chosen but not storable (a line break
// in its name, a file that cannot be written) still serves this run.
std::string FindFavoritesPath(const TFavoritesChoice& Choice);
