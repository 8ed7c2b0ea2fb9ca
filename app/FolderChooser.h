#pragma once

// The first start's choice of the Favorites folder, as the function the Favorites location asks
// through.

#include <functional>
#include <string>

class QWidget;

// Asks the user for the Favorites folder over Owner and returns its disk path, or empty text
// when the user cancels. When the user's browsers hold bookmarks, it first offers to make the
// folder from one profile's bookmarks (proposing ~/Favorites) and imports them, with a progress
// dialog and a box that tells what came in; a failed or cancelled import asks again. Otherwise,
// and when the user prefers, a folder chooser titled "Choose your Favorites folder" opens in the
// home folder.
std::function<std::string()> FolderChooser(QWidget* Owner);
