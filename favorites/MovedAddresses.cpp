#include "favorites/MovedAddresses.h"

#include "core/LinkImage.h"
#include "favorites/BrowserAddress.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/SelectionLinks.h"
#include "platform/DiskPath.h"
#include "platform/Errors.h"

#include <algorithm>

namespace {

// The probe follows web redirections only; a final address of another kind did not come from a
// check and is not taken.
bool IsWebAddress(std::string_view Address) {
    return Address.starts_with("http://") || Address.starts_with("https://");
}

// A user name or password stands before an "@" in the authority. A backslash ends the
// authority too: some programs take it for a slash, and a bookmark must not keep a secret for
// any of them.
bool HoldsUserInfo(std::string_view Address) {
    return AuthorityOf(Address).find('@') != std::string_view::npos;
}

// 2129 as "2,129".
std::string Grouped(std::size_t Number) {
    std::string digits = std::to_string(Number);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

} // namespace

std::string MovedAddressesQuestion(int Count) {
    return Count == 1 ? "Write the new address of 1 moved link into its shortcut?"
                      : "Write the new addresses of " + std::to_string(Count) +
                            " moved links into their shortcuts?";
}

std::string WriteBackRefusal(std::string_view Address) {
    const std::string most = "; a shortcut gives back " + Grouped(kMaxShortcutAddress) + " at most";
    if (!IsWebAddress(Address))
        return "it is not a web address";
    if (Address.size() >= kMaxFinalUrlLength)
        return "it is longer than " + Grouped(kMaxFinalUrlLength) + " characters and was kept cut" +
               most;
    if (Address.size() > kMaxShortcutAddress)
        return "it is " + Grouped(Address.size()) + " characters long" + most;
    // The address is written as the server gave it or not at all, so it is refused for what
    // an imported one would be refused for, not read the way a browser would mend it.
    if (AddressRefusal(Address) == TAddressRefusal::ControlCharacter)
        return "it holds a control character";
    if (HoldsUserInfo(Address))
        return "it holds a user name or password";
    if (!ShortcutGivesBack(Address))
        return "a shortcut would not give it back exactly (blanks or quotes at its ends)";
    return {};
}

bool IsWritableAddress(std::string_view Address) {
    return WriteBackRefusal(Address).empty();
}

std::vector<TMovedLink> FindMovedLinks(TFavoritesStore& Store,
                                       const std::vector<TMSTreeNode*>& Selections) {
    const TFavoritesScope scope = Store.Scope();
    std::vector<TMovedLink> moved;
    for (TMSTreeNode* node : LinksOfSelection(Store, Selections)) {
        if (!ItemPathIsExact(scope, node))
            continue;
        const std::string key = Store.ItemPath(node);
        const TCheckReason* reason = Store.CheckReasons().LookUp(key);
        // Only a page that answered at its new place: a move that ends in an error may well be
        // a site's way of sending everything somewhere else.
        if (!reason || Store.CheckResults().LookUp(key) != imgLinkOk ||
            reason->Kind != TReasonKind::rkWebStatus || !reason->AllPermanent() ||
            !IsWritableAddress(reason->FinalUrl))
            continue;
        const std::string address = Store.ReadURL(node);
        if (address.empty() || address == reason->FinalUrl)
            continue; // no shortcut file there, or written already
        moved.push_back({node, reason->FinalUrl});
    }
    return moved;
}

TMovedOutcome ApplyMovedAddresses(TFavoritesStore& Store,
                                  const std::vector<TMSTreeNode*>& Selections,
                                  const TTidyDialogs& Dialogs) {
    const std::vector<TMovedLink> moved = FindMovedLinks(Store, Selections);
    TMovedOutcome outcome;
    outcome.Found = static_cast<int>(moved.size());
    if (moved.empty() || !Dialogs.Confirm(MovedAddressesQuestion(outcome.Found)))
        return outcome;
    const TFavoritesScope scope = Store.Scope();
    for (const TMovedLink& link : moved) {
        try {
            WriteURL(ItemFullPath(scope, link.Node, link.Node->Text()), link.NewAddress);
            outcome.Written.push_back(link.Node);
        } catch (const EIniFileException& error) {
            if (outcome.Error.empty())
                outcome.Error = error.what();
        }
    }
    return outcome;
}
