#pragma once

// The collection's nodes by item id. The collection owns every node that has an item, and finds
// it by that id; a large tree holds a hundred thousand of them, so the table is one array of
// owners without an allocation per node: open addressing on the id (each node kept no nearer to
// its own slot than the nodes it passed on the way), at most four fifths full.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TMSTreeNode;

// Native item handle of a node; 0 while the node has no item.
using TItemId = std::uint32_t;

class TMSTreeNodeTable {
public:
    TMSTreeNodeTable();
    ~TMSTreeNodeTable();
    TMSTreeNodeTable(const TMSTreeNodeTable&) = delete;
    TMSTreeNodeTable& operator=(const TMSTreeNodeTable&) = delete;

    std::size_t Size() const { return FSize; }
    TMSTreeNode* Find(TItemId Id) const;
    // Takes Node under its item id, which no node in the table has.
    void Insert(std::unique_ptr<TMSTreeNode> Node);
    // Hands back the node of Id (nil when there is none); it leaves the table.
    std::unique_ptr<TMSTreeNode> Take(TItemId Id);
    // Frees every node.
    void Clear();

private:
    std::size_t SlotOf(TItemId Id) const;
    // How far the node in Slot lies from its own slot.
    std::size_t Distance(std::size_t Slot) const;
    void Place(std::unique_ptr<TMSTreeNode> Node);
    void Grow();

    std::vector<std::unique_ptr<TMSTreeNode>> FSlots; // size a power of two, or empty
    std::size_t FSize = 0;
};
