#pragma once

// Nodes with the images they show: folders as the loader makes them (the closed folder image,
// the open one when selected), or any other pair.

#include "core/LinkImage.h"
#include "treeview/MSTreeNode.h"

#include <string>

namespace mosswick::test {

// A node under Parent (nil: the top level) showing Image, and Selected while it is selected.
inline TMSTreeNode* AddNode(TMSTreeNodes& Items, TMSTreeNode* Parent, const std::string& Text,
                            int Image, int Selected) {
    TMSTreeNode* node = Items.AddChild(Parent, Text);
    node->SetImageIndex(Image);
    node->SetSelectedIndex(Selected);
    return node;
}

// A folder node under Parent (nil: the top level, where the root node's text is the
// Favorites folder's full path).
inline TMSTreeNode* AddFolderNode(TMSTreeNodes& Items, TMSTreeNode* Parent,
                                  const std::string& Text) {
    return AddNode(Items, Parent, Text, imgFolderClosed, imgFolderOpen);
}

} // namespace mosswick::test
