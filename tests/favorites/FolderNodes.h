#pragma once

// Folder nodes as the loader makes them: the closed folder image, the open one when selected.

#include "core/LinkImage.h"
#include "treeview/MSTreeNode.h"

#include <string>

namespace mosswick::test {

// A folder node under Parent (nil: the top level, where the root node's text is the
// Favorites folder's full path).
inline TMSTreeNode* AddFolderNode(TMSTreeNodes& Items, TMSTreeNode* Parent,
                                  const std::string& Text) {
    TMSTreeNode* node = Items.AddChild(Parent, Text);
    node->SetImageIndex(imgFolderClosed);
    node->SetSelectedIndex(imgFolderOpen);
    return node;
}

} // namespace mosswick::test
