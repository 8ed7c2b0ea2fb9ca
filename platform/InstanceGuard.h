#pragma once

// One running copy per user session. A lock held with flock() on a file of the guard's name in
// the user's runtime folder: the lock is taken and tested in one step, every process of the
// session finds the same file, and the kernel drops the lock when the holder ends, however it
// ends.

#include <string>

class TInstanceGuard {
public:
    enum TGuardState {
        gsCreated,    // the guard was free and is now ours
        gsExisted,    // another process holds it
        gsUnavailable // the lock file could not be opened or locked safely
    };

    explicit TInstanceGuard(const std::string& Name);
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    TGuardState State() const { return FState; }
    bool Created() const { return FState == gsCreated; }

    // Gives the guard back; a later start of the program can then take it.
    void Release();

    // The folder that holds the lock files: $XDG_RUNTIME_DIR when it is a private folder of
    // ours, else /tmp/mosswick-<uid>, made 0700 on first use. Empty when neither is safe.
    static std::string LockFolder();

private:
    int FFd = -1;
    TGuardState FState = gsUnavailable;
};
