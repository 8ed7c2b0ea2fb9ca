#include "favorites/MovedAddresses.h"

#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/SelectionLinks.h"
#include "platform/DiskPath.h"
#include "platform/Errors.h"

namespace {

// The probe follows web redirections only; a final address of another kind did not come from a
// check and is not taken.
bool IsWebAddress(std::string_view Address) {
    return Address.starts_with("http://") || Address.starts_with("https://");
}

} // namespace

std::string MovedAddressesQuestion(int Count) {
    return Count == 1 ? "Write the new address of 1 moved link into its shortcut?"
                      : "Write the new addresses of " + std::to_string(Count) +
                            " moved links into their shortcuts?";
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
            !IsWebAddress(reason->FinalUrl) || !IsWritableAddress(reason->FinalUrl))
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
