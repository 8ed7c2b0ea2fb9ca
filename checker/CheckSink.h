#pragma once

// What a link check worker tells the main thread, and who listens. The worker knows nothing of
// the window: the dispatcher hands it a channel to a TCheckSink that lives on the main thread.

#include "core/CheckReasons.h"

#include <cstdint>
#include <string>

struct TCheckReport {
    std::string Path;       // the shortcut's item path, the key in the check results
    std::int32_t NodeIndex; // absolute position of the item when the check was started
    int Image;              // verdict as a LinkImage; -1 when the worker ended without one
    TCheckReason Reason{};  // why; only with a verdict
    std::uint64_t Ticket = 0; // the dispatcher's number for this check
    std::string RetryAfter;   // the final web answer's Retry-After, as sent; only with a verdict
};

class TCheckSink {
public:
    virtual ~TCheckSink() = default;
    // The verdict of one check, run on the main thread while the worker waits.
    virtual void VerdictReady(const TCheckReport& Report) = 0;
    // The worker has ended (after its verdict, or without one); run on the main thread once per
    // worker, after which the worker frees itself.
    virtual void WorkerEnded(const TCheckReport& Report) = 0;
};
