#pragma once

// A folder for the time of one job, removed with all it holds when the job ends, unless the job
// keeps it.

#include "browsers/FileHandle.h"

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

// This user's own folder inside the temporary folder, $TMPDIR/mosswick-<user id>, made with no
// access for others when missing. Others can create names in the shared temporary folder, so a
// name already taken by a link, by another user's folder or by a folder others may enter is
// refused (EBookmarkError), never followed or used.
std::string PrivateTemporaryFolder();

// A scratch folder inside PrivateTemporaryFolder() for a copy that must not outlive the job,
// not even a killed one: the folder is locked for as long as the object lives, so that a later
// run (RemoveLeftoverScratchFolders) tells the folder of a run that was killed from one in use.
// Removed on destruction, and the private folder with it when nothing else is left there.
class TLockedScratchFolder {
public:
    explicit TLockedScratchFolder(const std::string& Prefix);
    ~TLockedScratchFolder();
    TLockedScratchFolder(const TLockedScratchFolder&) = delete;
    TLockedScratchFolder& operator=(const TLockedScratchFolder&) = delete;

    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    TFileHandle FLock;
};

// Removes every folder named Prefix plus a random part in PrivateTemporaryFolder() that no live
// job holds, then the private folder when it is empty. Makes nothing, touches nothing that is
// not this user's, ignores errors.
void RemoveLeftoverScratchFolders(const std::string& Prefix);
