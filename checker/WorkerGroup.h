#pragma once

// The threads of the link checks: each runs detached, so a check held by a silent server never
// keeps the program from ending, yet the group knows how many still run and can tell them all
// to stop, so that none is left inside the network library while the program tears down.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TWorkerGroup : public std::enable_shared_from_this<TWorkerGroup> {
public:
    static std::shared_ptr<TWorkerGroup> Create();

    // Runs Body on a thread of its own, counted as running until Body returns; the thread keeps
    // the group alive. Throws std::system_error when no thread can be made.
    void Start(std::function<void()> Body);

    // Raised by AbortAndJoin; a check polls it and gives up as soon as it is set.
    std::shared_ptr<const std::atomic<bool>> AbortFlag() const { return FAbort; }

    // Tells every worker to stop and waits up to Limit for all of them to end. True when none
    // is left running.
    bool AbortAndJoin(std::chrono::milliseconds Limit);

    int Running() const;

private:
    TWorkerGroup() = default;

    std::shared_ptr<std::atomic<bool>> FAbort = std::make_shared<std::atomic<bool>>(false);
    mutable std::mutex FLock;
    std::condition_variable FEnded;
    int FRunning = 0;
};
