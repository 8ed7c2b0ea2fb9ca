#pragma once

// How far the check runs have got, and what they found: the counts behind the status bar's
// progress line and the totals shown when the last check ends.

#include <string>

struct TCheckProgress {
    int Total = 0; // links the run checks: handed out, or still to be
    int Done = 0;  // verdicts applied
    int Working = 0;
    int Broken = 0;
    int Blocked = 0;
    int Unsupported = 0;
    bool Finished = false; // the last running check was counted out
    bool Stopped = false;  // the stop command ended the handing out
    int Running = 0;       // checks still running when this was told
    // Links of the run that got no verdict.
    int LeftUnchecked() const { return Total > Done ? Total - Done : 0; }
};

// "Checked 57 of 203 · 9 broken" while a run goes on (with " · 2 blocked" once there are
// any); "Stopping: waiting for 3 running checks" from the stop command until the last running
// check has ended; "194 working · 9 broken · 2 blocked · 0 not checkable" when it has finished,
// with "Stopped: 12 left unchecked · " before the totals when the stop command ended it.
std::string ProgressText(const TCheckProgress& Progress);
