#pragma once

// Bookmarks whose page has moved for good: the last check followed only permanent redirections
// (301, 308) and ended on a working page at another address. That address is written into the
// shortcut file, in place of the old one. A temporary redirection (302, 303, 307) anywhere on the
// way leaves the link alone: it often leads to a login or a front page, not to the page itself.

#include "favorites/ItemCommands.h"

#include <string>
#include <string_view>
#include <vector>

class TFavoritesStore;

// What the user reads when none of the selected links has moved for good.
inline constexpr const char* MsgNoMovedLinks = "None of the selected links has moved permanently.";

// The question asked once before Count shortcut files change.
std::string MovedAddressesQuestion(int Count);

// Why Address may not take the old one's place in a shortcut file, in the words the tooltip
// uses ("it holds a control character"); empty when it may. It may when it is a web address
// that the shortcut gives back exactly as the server gave it (not cut, not longer than
// kMaxShortcutAddress, see ShortcutGivesBack), with no control character (below 0x20, or 0x7F),
// which has no place in a line of the file, and no user name or password ("user:pass@"), which a
// redirection must not leave in a bookmark.
std::string WriteBackRefusal(std::string_view Address);
bool IsWritableAddress(std::string_view Address);

struct TMovedLink {
    TMSTreeNode* Node;
    std::string NewAddress;
};

// The links among Selections (folders are passed over) that have moved for good: the last
// verdict is working, every redirection followed was permanent, and the final web address
// differs from the one in the shortcut file and can be written into it (IsWritableAddress).
std::vector<TMovedLink> FindMovedLinks(TFavoritesStore& Store,
                                       const std::vector<TMSTreeNode*>& Selections);

struct TMovedOutcome {
    int Found = 0;                     // links that had moved
    std::vector<TMSTreeNode*> Written; // those whose shortcut now holds the new address
    std::string Error;                 // the first write that failed, in the user's words
};

// The command: finds the moved links among Selections, asks once through Dialogs.Confirm (not
// at all when there are none), then writes each new address through WriteURL, which keeps every
// other byte of the file. A file that cannot be written does not stop the others.
TMovedOutcome ApplyMovedAddresses(TFavoritesStore& Store,
                                  const std::vector<TMSTreeNode*>& Selections,
                                  const TTidyDialogs& Dialogs);
