/*
 * Reduces each address to one comparable string, then finds repeats by looking that string up in a
 * hash map, so a search takes a single pass over the links. The tree search lists all folders,
 * collects nodes and addresses side by side, and turns the index pairs it gets back into node
 * pairs. Those nodes are then stored as item paths for the tooltips. A tooltip reads both
 * shortcuts from disk again and compares them by the same normalized form, so search and note
 * agree on what counts as equal.
 */
#include "favorites/DuplicateLinks.h"

#include "favorites/BrowserAddress.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Matches exactly, so Scheme must already be in lower case. Any other scheme gives an empty view,
// and its port is then kept.
std::string_view DefaultPort(std::string_view Scheme) {
    if (Scheme == "http")
        return "80";
    if (Scheme == "https")
        return "443";
    if (Scheme == "ftp")
        return "21";
    return {};
}

// Lower-cases the host of an authority ("user@host:port") and drops a port equal to Default.
std::string NormalizedAuthority(std::string_view Authority, std::string_view Default) {
    // The last '@' ends the user part, which keeps its case because only host names ignore it.
    const std::size_t at = Authority.rfind('@');
    const std::string_view user =
        at == std::string_view::npos ? std::string_view() : Authority.substr(0, at + 1);
    std::string_view hostPort = at == std::string_view::npos ? Authority : Authority.substr(at + 1);
    // The port follows the last colon, unless that colon is inside an IPv6 literal.
    std::string_view port;
    const std::size_t colon = hostPort.rfind(':');
    const std::size_t bracket = hostPort.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        port = hostPort.substr(colon + 1);
        hostPort = hostPort.substr(0, colon);
    }
    std::string result(user);
    result += AsciiLowered(hostPort);
    // A bare colon goes too: "host:" and "host:80" under http both become "host".
    if (!port.empty() && port != Default)
        result.append(":").append(port);
    return result;
}

} // namespace

std::string NormalizedAddress(std::string_view Address) {
    Address = Address.substr(0, Address.find('#'));
    const std::string scheme = LeadingScheme(Address);
    if (scheme.empty() || Address.substr(scheme.size(), 3) != "://")
        return std::string(Address);
    const std::string_view authority = AuthorityOf(Address);
    std::string result = scheme + "://" + NormalizedAuthority(authority, DefaultPort(scheme));
    const std::string_view tail = Address.substr(scheme.size() + 3 + authority.size());
    if (tail.empty() || tail.front() == '?')
        result += '/';
    result += tail;
    return result;
}

std::vector<TDuplicate> FindDuplicates(const std::vector<std::string>& Addresses) {
    std::vector<TDuplicate> duplicates;
    std::unordered_map<std::string, std::size_t> first;
    first.reserve(Addresses.size());
    for (std::size_t index = 0; index < Addresses.size(); ++index) {
        if (Addresses[index].empty())
            continue;
        // An address already present keeps its first index, so A, B, A, A gives the pairs {2, 0}
        // and {3, 0}, not a chain.
        const auto [at, added] = first.try_emplace(NormalizedAddress(Addresses[index]), index);
        if (!added)
            duplicates.push_back({index, at->second});
    }
    return duplicates;
}

std::vector<TDuplicateLink> GatherDuplicateLinks(TFavoritesStore& Store) {
    if (!Store.RootNode())
        return {};
    Store.ListEveryFolder();
    std::vector<TMSTreeNode*> links;
    std::vector<std::string> addresses;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext()) {
        if (IsFolderNode(node) || IsPlaceholder(node))
            continue;
        links.push_back(node);
        // An empty address is added as well, to keep both vectors in step: the indexes found below
        // select from links.
        addresses.push_back(Store.ReadURL(node));
    }
    std::vector<TDuplicateLink> found;
    for (const TDuplicate& duplicate : FindDuplicates(addresses))
        found.push_back({links[duplicate.Index], links[duplicate.First]});
    return found;
}

void TDuplicateNotes::Replace(const TFavoritesStore& Store,
                              const std::vector<TDuplicateLink>& Found) {
    FFirstOf.clear();
    for (const TDuplicateLink& link : Found)
        FFirstOf.insert_or_assign(Store.ItemPath(link.Node), Store.ItemPath(link.First));
}

std::string TDuplicateNotes::NoteFor(const TFavoritesStore& Store, const TMSTreeNode* Node) const {
    if (FFirstOf.empty() || !Node || IsFolderNode(Node))
        return {};
    const auto note = FFirstOf.find(Store.ItemPath(Node));
    if (note == FFirstOf.end())
        return {};
    // Read again: either shortcut may have been edited, renamed or deleted since the search.
    const std::string address = Store.ReadURL(Node);
    // The empty test comes first because two missing shortcuts would otherwise compare as equal.
    if (address.empty() || NormalizedAddress(address) !=
                               NormalizedAddress(ReadURLFile(Store.FavoritesPath() + note->second)))
        return {};
    return "Same address as " + note->second;
}
