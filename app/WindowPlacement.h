#pragma once

// Where the main window was, remembered per user in a file of its own
// ($XDG_CONFIG_HOME/mosswick/window.ini), apart from the data files:
//
//   [Window]
//   Left=100
//   Top=80
//   Width=462
//   Height=445
//   Maximized=0

#include <QList>
#include <QRect>
#include <optional>
#include <string>

class QWidget;

struct TWindowPlacement {
    QRect Geometry; // the window's inside, in screen coordinates, when not maximized
    bool Maximized = false;
};

// $XDG_CONFIG_HOME/mosswick/window.ini, with ~/.config when XDG_CONFIG_HOME is not set.
std::string WindowPlacementPath();

// Empty when the file is missing or any value is missing or not a number.
std::optional<TWindowPlacement> LoadWindowPlacement(const std::string& Path);
// False when the file cannot be written; the old one then stays as it was.
bool SaveWindowPlacement(const std::string& Path, const TWindowPlacement& Placement);

// Saved as it may be shown now: never smaller than Minimum, and when too little of it would
// lie on any of the Screens (a screen unplugged since, a file edited by hand), moved to the
// top left of the first one.
QRect PlaceWindow(const QRect& Saved, const QSize& Minimum, const QList<QRect>& Screens);

// The window as the file at Path remembers it, on today's screens; nothing when the file
// holds no placement. Called before the window is first shown.
void RestoreWindowPlacement(QWidget& Window, const std::string& Path);
// Remembers where Window is now.
void RememberWindowPlacement(const QWidget& Window, const std::string& Path);
