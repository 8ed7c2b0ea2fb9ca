#pragma once

// The folder chooser of a first start, as the function the Favorites location asks through.

#include <functional>
#include <string>

class QWidget;

// A modal folder chooser over Owner titled "Choose your Favorites folder", opening in the home
// folder; it returns the chosen folder's disk path, or empty text when the user cancels.
std::function<std::string()> FolderChooser(QWidget* Owner);
