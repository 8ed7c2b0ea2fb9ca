#pragma once

// The snapshot file keeps the whole tree as it stood at close, so that the next start shows it
// at once without listing the Favorites folder: one value list with a record per node in
// document order (level, text, image, selected image, data word), nothing else.

#include "platform/Stream.h"
#include "treeview/MSTreeNode.h"

#include <string>

inline constexpr std::size_t SnapshotBufferSize = 4096;

// Writes every node of Items to Stream as one snapshot list.
void SaveTreeToStream(const TMSTreeNodes& Items, TStream& Stream);

// Replaces all nodes of Items with those of the snapshot list in Stream, rebuilt by level: a
// deeper level makes a child of the node before (one level deeper, however large the jump), an
// equal level a sibling, a shallower one a sibling of the ancestor at that level (or a new top
// node). RootNode becomes the first node read, nil while there is none; it is set as soon as that
// node exists, so that after an EReadError it still names the first of the nodes read so far,
// which stay in the tree.
void LoadTreeFromStream(TMSTreeNodes& Items, TStream& Stream, TMSTreeNode*& RootNode);

// What "save data" does: the snapshot file at FileName is replaced as a whole; on a failure the
// previous file stays and EFCreateError "Cannot create file "%s". %s" reaches the caller.
void SaveSnapshotFile(const TMSTreeNodes& Items, const std::string& FileName);

// What "load data" does: false, and nothing changed, when no file is at FileName; otherwise the
// tree is loaded from it (EFOpenError when it cannot be opened, before anything is removed;
// EReadError as LoadTreeFromStream). Selecting and expanding the top item is the window's part.
bool LoadSnapshotFile(TMSTreeNodes& Items, const std::string& FileName, TMSTreeNode*& RootNode);
