#pragma once

// A folder on disk by its identity, not its name: the same folder reached through a link has
// the same id, so a walk can notice that a link leads back to where it has been.

#include <sys/types.h>

struct TFolderId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFolderId&) const = default;
};
