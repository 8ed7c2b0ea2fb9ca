/*
 * Saves a tree as a flat list of nodes with their levels and rebuilds it from that list. Both
 * directions go through the nodes in document order and must agree on the order of the values in a
 * record. No count is stored, so loading runs until the end mark. Loading works on the live tree,
 * which is emptied first.
 */
#include "datafiles/TreeSnapshot.h"

#include "core/LinkImage.h"
#include "datafiles/ValueStream.h"
#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"

void SaveTreeToStream(const TMSTreeNodes& Items, TStream& Stream) {
    TWriter writer(Stream, SnapshotBufferSize);
    writer.WriteListBegin();
    // Document order, with the level kept along the way: asking each node for its level would
    // walk up to the top for every node of a deep tree.
    int level = 0;
    for (const TMSTreeNode* node = Items.GetFirstNode(); node;) {
        writer.WriteInteger(level);
        writer.WriteString(node->Text());
        writer.WriteInteger(StoredImage(node->ImageIndex()));
        writer.WriteInteger(StoredImage(node->SelectedIndex()));
        writer.WriteInteger(node->Data());
        if (node->GetFirstChild()) {
            node = node->GetFirstChild();
            ++level;
            continue;
        }
        // Climbs until a node has a next sibling, taking one off the level at each step. If A has
        // the child B and is followed by C, the walk goes from B up to A and on to C, at level 0
        // again. Past the last node the climb ends at null, which also ends the outer loop.
        while (node && !node->GetNextSibling()) {
            node = node->Parent();
            --level;
        }
        if (node)
            node = node->GetNextSibling();
    }
    writer.WriteListEnd();
    writer.FlushBuffer();
}

void LoadTreeFromStream(TMSTreeNodes& Items, TStream& Stream, TMSTreeNode*& RootNode) {
    TUpdateScope noRedraw(Items);
    Items.Clear();
    RootNode = nullptr;
    TReader reader(Stream, SnapshotBufferSize);
    reader.ReadListBegin();
    TMSTreeNode* previous = nullptr;
    int previousLevel = 0; // the tree level of previous, kept as it moves
    while (!reader.EndOfList()) {
        const std::int32_t level = reader.ReadInteger();
        TMSTreeNode* node;
        if (!previous) {
            node = Items.Add(nullptr, ""); // the first node's level does not matter
            RootNode = node;
            previousLevel = 0;
        } else if (level == previousLevel) {
            node = Items.Add(previous, "");
        } else if (level > previousLevel) {
            node = Items.AddChild(previous, "");
            // Goes up by one instead of taking over level, because it must match the node's real
            // depth: a 3 right after a 0 lands at depth 1.
            ++previousLevel;
        } else {
            // For the levels 0, 1, 2, 1 this climbs once, from the node at 2 to its parent at 1,
            // and the new node becomes that parent's sibling.
            while (previous && level < previousLevel) {
                previous = previous->Parent();
                --previousLevel;
            }
            node = Items.Add(previous, ""); // nil: a further top-level node
            if (!previous)
                previousLevel = 0;
        }
        previous = node;
        node->SetText(reader.ReadString());
        node->SetImageIndex(reader.ReadInteger());
        node->SetSelectedIndex(reader.ReadInteger());
        node->SetData(reader.ReadInteger());
    }
    reader.ReadListEnd();
}

void SaveSnapshotFile(const TMSTreeNodes& Items, const std::string& FileName) {
    TAtomicFileStream file(FileName);
    SaveTreeToStream(Items, file);
    file.Commit();
}

bool LoadSnapshotFile(TMSTreeNodes& Items, const std::string& FileName, TMSTreeNode*& RootNode) {
    if (!FileExists(FileName))
        return false;
    TFileStream file(FileName);
    LoadTreeFromStream(Items, file, RootNode);
    return true;
}
