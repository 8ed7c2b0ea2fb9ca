#pragma once

// The message boxes through which the commands on the Favorites folder speak to the user.

#include "favorites/ItemCommands.h"
#include "favorites/UrlEditing.h"

class QWidget;

// Modal message boxes over Owner.
TTidyDialogs MessageBoxDialogs(QWidget* Owner);

// The real desktop, telling in a box titled "Mosswick" over Owner of an address that no
// program could open.
TDesktop WindowDesktop(QWidget* Owner);
