#include "favorites/VerdictTexts.h"

#include "core/CheckReasons.h"
#include "core/LinkImage.h"
#include "favorites/FavoritesStore.h"
#include "favorites/MovedAddresses.h"
#include "favorites/NodePaths.h"
#include "favorites/TreeLoader.h"

#include <array>
#include <ctime>

const char* const IconLegend =
    "Icons: tick = working, red X = broken, orange bar = blocked, plus = not checkable,\n"
    "empty frame = not checked yet, hourglass = being checked";

namespace {

const char* IconName(int Image) {
    switch (Image) {
    case imgLinkOk:
        return "tick";
    case imgLinkBroken:
        return "red X";
    case imgLinkUnsupported:
        return "plus";
    case imgLinkChecking:
        return "hourglass";
    case imgLinkBlocked:
        return "orange bar";
    default:
        return "empty frame";
    }
}

// A long address would make the tooltip wider than the screen: its start stands for it.
constexpr std::size_t kShownAddressLength = 100;

// An address as a line of a tooltip shows it: without control characters, a long one cut after
// its start and ended with "\u2026".
std::string ShownAddress(std::string_view Address) {
    const std::string shown = SafeServerText(Address, Address.size());
    if (shown.size() <= kShownAddressLength)
        return shown;
    return SafeServerText(shown, kShownAddressLength) + "\u2026";
}

const TCheckReason* ReasonOf(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    return Store.CheckReasons().LookUp(Store.ItemPath(Node));
}

// The image a link shows (images a link cannot carry count as not checked).
int LinkState(const TMSTreeNode* Node) {
    const int image = Node->ImageIndex();
    return IsVerdictImage(image) || image == imgLinkChecking ? image : imgLinkUnchecked;
}

std::string LinkToolTip(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    const int image = LinkState(Node);
    std::string tip = VerdictWords(image) + " (" + IconName(image) + ")";
    // The reasons under its path are another item's.
    if (const std::string unkeepable = UnkeepableLinkReason(Store, Node); !unkeepable.empty())
        return tip + "\n" + unkeepable;
    const TCheckReason* reason = ReasonOf(Store, Node);
    if (!reason || image == imgLinkUnchecked || image == imgLinkChecking)
        return tip;
    tip += "\n" + ReasonText(*reason);
    // Only permanent redirections: the bookmark's address itself has moved.
    if (!reason->FinalUrl.empty()) {
        tip += (reason->AllPermanent() ? "\nMoved permanently to: " : "\nFinal address: ") +
               ShownAddress(reason->FinalUrl);
        if (const std::string why = WriteBackRefusal(reason->FinalUrl);
            reason->AllPermanent() && !why.empty())
            tip += "\nNot written into the shortcut: " + why;
    }
    if (reason->CheckedAt > 0)
        tip += "\nChecked " + CheckTimeText(reason->CheckedAt);
    return tip;
}

std::string FolderToolTip(const TMSTreeNode* Folder) {
    std::array<int, imgLinkBlocked + 1> counts{};
    for (const TMSTreeNode* node = Folder->GetFirstChild(); node && node->HasAsParent(Folder);
         node = node->GetNext()) {
        if (!IsFolderNode(node) && !IsPlaceholder(node))
            ++counts[static_cast<std::size_t>(LinkState(node))];
    }
    std::string tip = "Links listed below: " + std::to_string(counts[imgLinkOk]) + " working, " +
                      std::to_string(counts[imgLinkBroken]) + " broken, " +
                      std::to_string(counts[imgLinkBlocked]) + " blocked, " +
                      std::to_string(counts[imgLinkUnsupported]) + " not checkable, " +
                      std::to_string(counts[imgLinkUnchecked]) + " not checked yet";
    if (counts[imgLinkChecking] > 0)
        tip += ", " + std::to_string(counts[imgLinkChecking]) + " being checked";
    return tip + "\n" + IconLegend;
}

} // namespace

std::string CheckTimeText(std::int64_t SecondsSince1970) {
    const auto when = static_cast<std::time_t>(SecondsSince1970);
    std::tm local{};
    if (!::localtime_r(&when, &local))
        return {};
    char text[32] = {};
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? text : std::string();
}

std::string RowToolTip(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    if (!Node || IsPlaceholder(Node))
        return {};
    return IsFolderNode(Node) ? FolderToolTip(Node) : LinkToolTip(Store, Node);
}

std::string LinkReasonLine(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    if (!Node || IsFolderNode(Node))
        return {};
    if (const std::string unkeepable = UnkeepableLinkReason(Store, Node); !unkeepable.empty())
        return unkeepable;
    const int image = LinkState(Node);
    const TCheckReason* reason = ReasonOf(Store, Node);
    if (reason && IsVerdictImage(image) && image != imgLinkUnchecked)
        return ReasonText(*reason);
    return VerdictWords(image);
}

std::string UnkeepableLinkReason(const TFavoritesStore& Store, const TMSTreeNode* Node) {
    const TMSTreeNode* root = Store.RootNode();
    if (!Node || !root || Node == root || IsFolderNode(Node) || IsPlaceholder(Node) ||
        ItemPathIsExact(root, Node))
        return {};
    for (const TMSTreeNode* name = Node; name && (name == Node || !EndsItemPath(name, root));
         name = name->Parent()) {
        if (name->Text().find('\\') != std::string::npos)
            return "not checkable: a backslash in the name";
    }
    return "not checkable: a name that no file can have";
}
