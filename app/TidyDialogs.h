#pragma once

// The message boxes through which the commands on the Favorites folder speak to the user.

#include "favorites/ItemCommands.h"

class QWidget;

// Modal message boxes over Owner.
TTidyDialogs MessageBoxDialogs(QWidget* Owner);
