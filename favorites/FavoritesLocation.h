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

// The run's Favorites folder and whose data files it keeps.
struct TFavoritesFolder {
    // Empty when there is none (see FindFavoritesPath).
    std::string Path;
    // A folder named on the command line that is not the usual one (the folder the registry
    // file names): its run keeps data files of its own (OwnDataFolderOf), so that neither
    // folder's tree, verdicts or exclusions are ever read or written as the other's.
    bool OwnDataFiles = false;
};

// The run's Favorites folder. A folder named on the command line that is the usual one under
// another name (a link to it, a trailing slash, "..") is taken as the registry file names it:
// the run is a plain one, with the usual data files. Otherwise as FindFavoritesPath.
TFavoritesFolder FindFavoritesFolder(const TFavoritesChoice& Choice);

// The run's Favorites folder. When the registry has no "Favorites" value (none, or an empty
// string) the user is asked for one, and the folder chosen is stored as the value. Empty, as
// ReadShellFolder, when there is none: the chooser was cancelled, the value is of another type,
// or the key can be neither opened nor created. A folder chosen but not storable (a line break
// in its name, a file that cannot be written) still serves this run.
std::string FindFavoritesPath(const TFavoritesChoice& Choice);
