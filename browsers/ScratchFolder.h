#pragma once

// A folder for the time of one job, removed with all it holds when the job ends, unless the job
// keeps it.

#include <string>
#include <sys/types.h>

class TScratchFolder {
public:
    // Makes a new folder with Mode (less the umask) named Prefix plus a random part inside
    // Parent. EBookmarkError with the system's words when it cannot.
    TScratchFolder(const std::string& Parent, const std::string& Prefix, mode_t Mode = 0700);
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::string& Path() const { return FPath; }
    // The folder now belongs to someone else (it was renamed into place): it is left alone.
    void Keep() { FPath.clear(); }

private:
    std::string FPath;
};

// The folder for temporary files: $TMPDIR, else /tmp.
std::string TemporaryFilesFolder();

// Removes Path with everything below it, links not followed; errors are ignored.
void RemoveFolderTree(const std::string& Path);
