#pragma once

// A folder on disk by its identity, not its name: the same folder reached through a link has
// the same id, so a walk can notice that a link leads back to where it has been.

#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <unordered_set>

struct TFolderId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFolderId&) const = default;
};

struct TFolderIdHash {
    std::size_t operator()(const TFolderId& Id) const noexcept {
        return std::hash<ino_t>()(Id.Inode) ^ (std::hash<dev_t>()(Id.Device) * 0x9e3779b97f4a7c15u);
    }
};

// The folders a walk has entered. A walk that enters each folder at most once stays linear in
// the entries on disk, whatever links lead back up or join two branches into one.
class TVisitedFolders {
public:
    // True the first time Id is seen, false ever after.
    bool Enter(const TFolderId& Id) { return FIds.insert(Id).second; }

private:
    std::unordered_set<TFolderId, TFolderIdHash> FIds;
};
