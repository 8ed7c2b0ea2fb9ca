#include "treeview/MSTreeNodeTable.h"

#include "treeview/MSTreeNode.h"

#include <algorithm>
#include <bit>
#include <utility>

TMSTreeNodeTable::TMSTreeNodeTable() = default;

TMSTreeNodeTable::~TMSTreeNodeTable() = default;

std::size_t TMSTreeNodeTable::SlotOf(TItemId Id) const {
    // Ids are handed out one after the other and never reused, so after many deletions the live
    // ids span far more than the table: their low bits alone would pile ids that differ by the
    // table's size into one long run. The high bits of a multiplicative hash spread them.
    constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    const int bits = std::countr_zero(FSlots.size());
    return bits == 0 ? 0 : static_cast<std::size_t>((Id * kGolden) >> (64 - bits));
}

std::size_t TMSTreeNodeTable::Distance(std::size_t Slot) const {
    return (Slot - SlotOf(FSlots[Slot]->ItemId())) & (FSlots.size() - 1);
}

TMSTreeNode* TMSTreeNodeTable::Find(TItemId Id) const {
    if (FSlots.empty())
        return nullptr;
    const std::size_t mask = FSlots.size() - 1;
    // Nodes lie ordered by their distance from their own slot: one nearer to its own slot than
    // Id would be here means Id is not there.
    for (std::size_t i = SlotOf(Id), distance = 0; FSlots[i] && Distance(i) >= distance;
         i = (i + 1) & mask, ++distance)
        if (FSlots[i]->ItemId() == Id)
            return FSlots[i].get();
    return nullptr;
}

void TMSTreeNodeTable::Insert(std::unique_ptr<TMSTreeNode> Node) {
    if ((FSize + 1) * 5 > FSlots.size() * 4)
        Grow();
    Place(std::move(Node));
    ++FSize;
}

void TMSTreeNodeTable::Place(std::unique_ptr<TMSTreeNode> Node) {
    // A node further from its own slot takes the place of one nearer to its own, which goes on.
    const std::size_t mask = FSlots.size() - 1;
    std::size_t distance = 0;
    for (std::size_t i = SlotOf(Node->ItemId());; i = (i + 1) & mask, ++distance) {
        if (!FSlots[i]) {
            FSlots[i] = std::move(Node);
            return;
        }
        if (const std::size_t theirs = Distance(i); theirs < distance) {
            std::swap(FSlots[i], Node);
            distance = theirs;
        }
    }
}

std::unique_ptr<TMSTreeNode> TMSTreeNodeTable::Take(TItemId Id) {
    TMSTreeNode* node = Find(Id);
    if (!node)
        return nullptr;
    const std::size_t mask = FSlots.size() - 1;
    std::size_t hole = SlotOf(Id);
    while (FSlots[hole].get() != node)
        hole = (hole + 1) & mask;
    std::unique_ptr<TMSTreeNode> taken = std::move(FSlots[hole]);
    --FSize;
    // The nodes after it that are away from their own slots move one step nearer; the first one
    // at home, or a free slot, ends the run.
    for (std::size_t next = (hole + 1) & mask; FSlots[next] && Distance(next) > 0;
         next = (next + 1) & mask) {
        FSlots[hole] = std::move(FSlots[next]);
        hole = next;
    }
    return taken;
}

void TMSTreeNodeTable::Clear() {
    FSlots.clear();
    FSize = 0;
}

void TMSTreeNodeTable::Grow() {
    std::vector<std::unique_ptr<TMSTreeNode>> old(std::max<std::size_t>(16, FSlots.size() * 2));
    old.swap(FSlots);
    for (std::unique_ptr<TMSTreeNode>& node : old)
        if (node)
            Place(std::move(node));
}
