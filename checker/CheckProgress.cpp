/*
 * Turns the counts of a check run into one line of text, with separate wording for a run that is
 * stopping, going on or finished.
 */
#include "checker/CheckProgress.h"

#include "core/VerdictWords.h"

namespace {

// A plain char pointer, so one side of each + beside it must already be a std::string.
constexpr const char* kDot = " \u00B7 ";

} // namespace

std::string ProgressText(const TCheckProgress& Progress) {
    const std::string broken = VerdictCount(Progress.Broken, imgLinkBroken);
    const std::string blocked = VerdictCount(Progress.Blocked, imgLinkBlocked);
    // With Running at 0 the line is the bare "Stopping".
    if (!Progress.Finished && Progress.Stopped)
        return Progress.Running > 0 ? "Stopping: waiting for " + std::to_string(Progress.Running) +
                                          " running check" + (Progress.Running == 1 ? "" : "s")
                                    : std::string("Stopping");
    if (!Progress.Finished)
        return "Checked " + std::to_string(Progress.Done) + " of " +
               std::to_string(Progress.Total) + kDot + broken +
               (Progress.Blocked > 0 ? kDot + blocked : std::string());
    std::string text = VerdictCount(Progress.Working, imgLinkOk) + kDot + broken + kDot + blocked +
                       kDot + VerdictCount(Progress.Unsupported, imgLinkUnsupported);
    // With Total 203 and Done 191 this says 12; a stop after the last verdict still says 0.
    if (Progress.Stopped)
        text = "Stopped: " + std::to_string(Progress.LeftUnchecked()) + " left unchecked" + kDot +
               text;
    return text;
}
