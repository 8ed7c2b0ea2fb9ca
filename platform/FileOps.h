#pragma once

// The file operations behind the program's on-disk commands. Each reports success or failure
// with the system's own words; none of them ever removes data for good.

#include <string>

struct TFileOpResult {
    bool Ok = false;
    std::string Message; // why it failed; empty on success
};

// Renames or moves From to To in one system call. An item already at To is never replaced:
// the call then fails and nothing changes. Files and folders alike.
TFileOpResult RenameNoReplace(const std::string& From, const std::string& To);

// Moves Path (a file or a whole folder) to the user's trash, from where it can be restored.
// When the trash cannot take it the item stays where it is and the result says why.
TFileOpResult MoveToTrash(const std::string& Path);
