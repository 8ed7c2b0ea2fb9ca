#include "favorites/CheckReport.h"

#include "core/CheckReasons.h"
#include "core/LinkHistory.h"
#include "core/LinkImage.h"
#include "core/TimeRange.h"
#include "core/VerdictWords.h"
#include "datafiles/CsvTable.h"
#include "favorites/FavoritesStore.h"
#include "favorites/NodePaths.h"
#include "favorites/VerdictTexts.h"
#include "platform/AtomicFile.h"
#include "platform/DiskPath.h"

#include <ctime>
#include <map>
#include <vector>

std::string ReportTimeText(std::int64_t SecondsSince1970) {
    if (SecondsSince1970 <= 0 || !IsTimeInRange(SecondsSince1970))
        return {};
    const auto when = static_cast<std::time_t>(SecondsSince1970);
    std::tm utc{};
    char text[32] = {};
    if (!::gmtime_r(&when, &utc) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc))
        return {};
    return text;
}

namespace {

TCsvRecord LinkRecord(const TFavoritesStore& Store, const std::string& ItemPath, int Image,
                      const std::string& Address) {
    if (Store.Exclusions().Covers(ItemPath))
        return {ItemPath, Address, VerdictWords(imgLinkUnsupported), ReasonExcluded, {}, {}, {},
                {},       {}};
    const TCheckReason* reason = Store.CheckReasons().LookUp(ItemPath);
    const TLinkHistoryEntry* history = Store.History().LookUp(ItemPath);
    return {ItemPath,
            Address,
            VerdictWords(Image),
            reason ? ReasonText(*reason) : std::string(),
            reason ? reason->FinalUrl : std::string(),
            reason ? ReportTimeText(reason->CheckedAt) : std::string(),
            history ? ReportTimeText(history->Since) : std::string(),
            history ? std::to_string(history->InARow) : std::string(),
            history ? ReportTimeText(history->LastWorked) : std::string()};
}

} // namespace

namespace {

// The links of the tree that the user chose not to have checked, every folder they may lie in
// listed first. Nothing to list when nothing is excluded.
std::vector<TMSTreeNode*> ExcludedLinks(TFavoritesStore& Store) {
    if (Store.Exclusions().Count() == 0 || !Store.RootNode())
        return {};
    Store.ListUnlistedFolders();
    std::vector<TMSTreeNode*> excluded;
    for (TMSTreeNode* node = Store.Items().GetFirstNode(); node; node = node->GetNext())
        if (!IsFolderNode(node) && !IsPlaceholder(node) &&
            Store.Exclusions().Covers(Store.ItemPath(node)))
            excluded.push_back(node);
    return excluded;
}

} // namespace

std::string CheckReportText(TFavoritesStore& Store) {
    // Keyed by item path, in the order the data files keep them.
    std::map<std::string, TCsvRecord, TCheckKeyLess> rows;
    const auto add = [&](const std::string& ItemPath, int Image) {
        const std::string file = Store.FavoritesPath() + ItemPath;
        // A verdict outlives its file until the close drops it; a report names only what is there.
        if (!rows.contains(ItemPath) && FileExists(DiskPath(file)))
            rows.emplace(ItemPath, LinkRecord(Store, ItemPath, Image, ReadURLFile(file)));
    };
    for (const auto& [itemPath, image] : Store.CheckResults())
        if (IsVerdictImage(image) && image != imgLinkUnchecked)
            add(itemPath, image);
    for (const TMSTreeNode* link : ExcludedLinks(Store))
        add(Store.ItemPath(link), imgLinkUnsupported);

    std::vector<TCsvRecord> records = {{"Item path", "Address", "Verdict", "Reason",
                                        "Final address", "Checked", "Verdict since",
                                        "Checks in a row", "Last worked"}};
    for (auto& [itemPath, record] : rows)
        records.push_back(std::move(record));
    return CsvText(records);
}

void SaveCheckReport(TFavoritesStore& Store, const std::string& FileName) {
    WriteFileAtomically(FileName, CheckReportText(Store));
}
