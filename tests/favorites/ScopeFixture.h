#pragma once

// A Favorites folder on disk (a temporary folder of the test's own) and a tree for it with its
// root node, and the scope through which the on-disk commands work on both.

#include "core/CheckResults.h"
#include "favorites/ItemCommands.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TreeNodes.h"
#include "treeview/MSTreeNode.h"

#include <gtest/gtest.h>
#include <string>

namespace mosswick::test {

class TScopeFixture : public ::testing::Test {
protected:
    TempFolder Disk;
    std::string FavoritesPath = Disk.path();
    TMSTreeNodes Items;
    // The root node's text is the Favorites folder's full path.
    TMSTreeNode* Root = AddFolderNode(Items, nullptr, FavoritesPath);
    TCheckResults Results;
    TFavoritesScope Scope{FavoritesPath, Root, Results, nullptr};
};

} // namespace mosswick::test
