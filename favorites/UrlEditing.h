#pragma once

// The commands on one link's address: storing an edited address, copying it, opening it.

#include "favorites/ItemCommands.h"

#include <functional>
#include <string>

// What the user reads when no program opens an address (after it, the address on a line of
// its own).
inline constexpr const char* MsgCannotOpen = "No program could open this address:";

// Where addresses leave the program: the user's default program for an address, and the
// clipboard. SystemDesktop gives the real ones; tests may catch them.
struct TDesktop {
    // False when no program took the address.
    std::function<bool(const std::string& Address)> Open;
    std::function<void(const std::string& Text)> SetClipboardText;
    // Tells the user that Address could not be opened; nothing is said when it is not set.
    std::function<void(const std::string& Address)> CannotOpen;
};

// Opens through the desktop's opener only (never a shell); sets the clipboard's plain text.
// The window adds how it tells the user of an address that cannot be opened.
TDesktop SystemDesktop();

// The address in the shortcut file of Node; empty for a folder, a missing or unreadable file,
// the root, and when the tree has no selected node (HasSelection false).
std::string LinkAddress(const TFavoritesScope& Scope, const TMSTreeNode* Node, bool HasSelection);

// "ok" of the address editor: stores Address as the "URL" of Selected's shortcut file when a
// file is there (a folder or nothing is left alone) and changes nothing else in that file.
// True when written; raises EIniFileException "Unable to write to %s" when the file cannot be.
bool SaveEditedUrl(const TFavoritesScope& Scope, const TMSTreeNode* Selected,
                   const std::string& Address);

// Puts exactly the address of Selected (or an empty text) on the clipboard.
void CopyLinkAddress(const TFavoritesScope& Scope, const TMSTreeNode* Selected,
                     const TDesktop& Desktop);

// The double click: opens AddressBar's text when Selected stands for an existing file. A folder,
// a link whose file is missing, and no selected node open nothing.
bool BrowseSelected(const TFavoritesScope& Scope, const TMSTreeNode* Selected,
                    const std::string& AddressBar, const TDesktop& Desktop);

// The "go" button: opens AddressBar's text unless it is empty; when no program takes it, the
// desktop's CannotOpen hears of it.
bool BrowseAddress(const std::string& AddressBar, const TDesktop& Desktop);
