#pragma once

// A folder on disk by its identity, not its name: the same folder reached through a link has
// the same id, so a walk can notice that a link leads back to where it has been.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

struct TFolderId {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TFolderId&) const = default;
};

// The folders a walk has entered. A walk that enters each folder at most once stays linear in
// the entries on disk, whatever links lead back up or join two branches into one. One entry per
// folder of a large tree: kept in a flat table, without an allocation per folder.
class TVisitedFolders {
public:
    // True the first time Id is seen, false ever after.
    bool Enter(const TFolderId& Id) {
        if (2 * (FUsed + 1) > FSlots.size())
            Grow();
        TSlot& slot = Find(FSlots, Id);
        if (slot.Taken)
            return false;
        slot = {Id, true};
        ++FUsed;
        return true;
    }

private:
    struct TSlot {
        TFolderId Id;
        bool Taken = false;
    };

    // The slot holding Id, or the free one where it would go (the table is never full).
    static TSlot& Find(std::vector<TSlot>& Slots, const TFolderId& Id) {
        std::uint64_t hash =
            (static_cast<std::uint64_t>(Id.Inode) ^ (static_cast<std::uint64_t>(Id.Device) << 40)) *
            0x9e3779b97f4a7c15u;
        hash ^= hash >> 29;
        const std::size_t mask = Slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask)
            if (!Slots[at].Taken || Slots[at].Id == Id)
                return Slots[at];
    }

    void Grow() {
        std::vector<TSlot> larger(FSlots.empty() ? 1024 : 2 * FSlots.size());
        for (const TSlot& slot : FSlots)
            if (slot.Taken)
                Find(larger, slot.Id) = slot;
        FSlots.swap(larger);
    }

    std::vector<TSlot> FSlots;
    std::size_t FUsed = 0;
};
