#pragma once

// The pictures of the tree's image list, drawn by the program itself. Entries 0 to 3 show a
// link's state (a grey frame: untested; with a black tick: working; with a red X: broken; with
// a small grey plus: not checkable), 5 and 6 a closed and an open folder, 8 an hourglass for a
// check under way. The others up to 12 are plain pictures that no node is given; they keep the
// thirteen entries of the list as it always was. Entry 13, added after them, is a link the
// site refused to have checked: the frame with an orange bar.

#include <QIcon>
#include <QPixmap>

inline constexpr int TreeImageCount = 14;
inline constexpr int TreeImageSize = 16;

// Entry Index (0..13) drawn at 16 x 16 logical pixels for a screen of the given density; a
// transparent picture for any other index.
QPixmap DrawTreeImage(int Index, qreal DevicePixelRatio);

// Entry Index at the usual screen densities, so rows stay sharp on high-density screens.
QIcon TreeImage(int Index);

// The program's own icon (data/icons/mosswick.svg, rendered at the sizes of the icon theme),
// for its windows.
QIcon ProgramIcon();
