// What the user reads when an import is done.
#include "browsers/FavoritesImport.h"

#include <iterator>
#include <numeric>
#include <string>
#include <string_view>

namespace {

// What the summary says of the links passed over for each reason; "#" stands where the count
// goes.
struct TPassOverText {
    TPassOverReason Reason;
    std::string_view Text;
};
// The summary lists reasons in the order of these rows. Each Text needs its "#": without one, find
// gives npos, at + 1 wraps to 0, and the whole text would appear on both sides of the count.
constexpr TPassOverText kPassOverTexts[] = {
    {TPassOverReason::JavaScript, "# javascript: (bookmarklets, which are programs, not pages)"},
    {TPassOverReason::Place, "# place: (Firefox's own queries)"},
    {TPassOverReason::Data, "# data: (the page held in the address)"},
    {TPassOverReason::Empty, "# without an address"},
    {TPassOverReason::ControlCharacter, "# with a control character in the address"},
    {TPassOverReason::TooLong, "longer than a shortcut file keeps: #"},
};
// Compares the number of rows only: a reason entered twice in place of another would pass, and the
// missing one's links would count in the total but get no line.
static_assert(std::size(kPassOverTexts) == PassOverReasonCount, "a reason without its text");

std::string Counted(std::size_t Count, const char* One, const char* Many) {
    return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

} // namespace

// The start value's type is the type of the sum, so a plain 0 would add up in int.
std::size_t TImportCounts::PassedOverTotal() const {
    return std::accumulate(PassedOver.begin(), PassedOver.end(), std::size_t{0});
}

// WriteImportedTree leaves the new top folder out of Folders, so one link directly in it reads "1
// link in 0 folders".
std::string ImportSummary(const TImportResult& Result) {
    const TImportCounts& counts = Result.Counts;
    std::string text = "Imported " + Counted(counts.Links, "link", "links") + " in " +
                       Counted(counts.Folders, "folder", "folders") + " into \"" +
                       Result.FolderName + "\".";
    if (counts.PassedOverTotal() == 0)
        return text;
    text += "\nPassed over " + Counted(counts.PassedOverTotal(), "link", "links") + ":";
    for (const auto& [reason, why] : kPassOverTexts) {
        const std::size_t count = counts.PassedOver[static_cast<std::size_t>(reason)];
        if (count == 0)
            continue;
        const std::size_t at = why.find('#');
        text += "\n  ";
        text += why.substr(0, at);
        text += std::to_string(count);
        // For TooLong the "#" comes last, so at + 1 equals the size and substr gives an empty tail
        // rather than throwing.
        text += why.substr(at + 1);
    }
    return text;
}
