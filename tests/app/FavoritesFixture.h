#pragma once

// A Favorites folder of the test's own, named in the registry file where the program looks for
// it, and a folder for the window's data files; plus the small helpers the window tests share.

#include "tests/support/FavoritesRegistry.h"
#include "tests/support/TempFolder.h"
#include "treeview/MSTreeNode.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace mosswick::test {

inline std::string Shortcut(const std::string& Address) {
    return "[InternetShortcut]\r\nURL=" + Address + "\r\n";
}

// The child of Node with the given text, or nil.
inline TMSTreeNode* Child(const TMSTreeNode* Node, const std::string& Text) {
    for (TMSTreeNode* child = Node->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->Text() == Text)
            return child;
    return nullptr;
}

class TFavoritesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Favorites = Disk.createDir("Favorites");
        Data = Disk.createDir("data");
        mosswick::test::WriteFavoritesRegistry(Favorites);
    }

    void File(const std::string& Relative, const std::string& Bytes = "") {
        Disk.createFile("Favorites/" + Relative, Bytes);
    }

    TempFolder Disk;
    std::string Favorites;
    std::string Data;
};

} // namespace mosswick::test
