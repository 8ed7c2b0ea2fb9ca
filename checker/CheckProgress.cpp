#include "checker/CheckProgress.h"

namespace {

constexpr const char* kDot = " \u00B7 ";

} // namespace

std::string ProgressText(const TCheckProgress& Progress) {
    const std::string broken = std::to_string(Progress.Broken) + " broken";
    const std::string blocked = std::to_string(Progress.Blocked) + " blocked";
    if (!Progress.Finished)
        return "Checked " + std::to_string(Progress.Done) + " of " +
               std::to_string(Progress.Total) + kDot + broken +
               (Progress.Blocked > 0 ? kDot + blocked : std::string());
    std::string text = std::to_string(Progress.Working) + " working" + kDot + broken + kDot +
                       blocked + kDot + std::to_string(Progress.Unsupported) + " not checkable";
    if (Progress.Stopped)
        text = "Stopped: " + std::to_string(Progress.LeftUnchecked()) + " left unchecked" + kDot +
               text;
    return text;
}
