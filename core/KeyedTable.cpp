#include "core/KeyedTable.h"

bool IsKeyBelow(std::string_view Key, std::string_view Folder) {
    if (Key.size() <= Folder.size() + 1 || Key[Folder.size()] != '\\')
        return false;
    // A letter folds to one of the same length, so the folder's part of Key is as long as Folder.
    const std::string_view head = Key.substr(0, Folder.size());
    const TCheckKeyLess less;
    return !less(head, Folder) && !less(Folder, head);
}
