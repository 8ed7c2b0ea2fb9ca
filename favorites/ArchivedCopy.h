#pragma once

// "Open archived copy": a dead bookmark's page as the web archive kept it, opened in the user's
// browser. The archive is asked for the capture closest to the day the bookmark was saved (the
// shortcut file's date), when the page most likely still showed what the user meant to keep. The
// program itself fetches nothing.

#include "favorites/UrlEditing.h"

#include <cstdint>
#include <string>
#include <string_view>

// "https://web.archive.org/web/<YYYYMMDDhhmmss>/<Address>", the moment When in UTC. Empty when
// Address is empty or holds a control character (CR, LF and NUL among them), or When cannot be
// written in fourteen digits.
std::string ArchiveAddress(std::string_view Address, std::int64_t When);

// When the file at the disk path Path last changed, in seconds since 1970; 0 when not known.
std::int64_t FileDate(const std::string& Path);

// True for a link whose last verdict is broken or blocked and whose shortcut file is there.
bool CanOpenArchivedCopy(const TFavoritesScope& Scope, const TMSTreeNode* Selected);

// Opens the archive's page for the address in Selected's shortcut file, at the file's date,
// through Desktop.Open (the opener of "Browse url"); Desktop.CannotOpen hears when no program
// takes it. False when nothing was handed to the opener.
bool OpenArchivedCopy(const TFavoritesScope& Scope, const TMSTreeNode* Selected,
                      const TDesktop& Desktop);
