/*
 * Runs each body on a detached thread and counts it under FLock, so that AbortAndJoin can raise
 * the shared flag and wait for the count to reach zero.
 */
#include "checker/WorkerGroup.h"

#include <thread>

std::shared_ptr<TWorkerGroup> TWorkerGroup::Create() {
    return std::shared_ptr<TWorkerGroup>(new TWorkerGroup);
}

void TWorkerGroup::Start(std::function<void()> Body) {
    {
        std::lock_guard lock(FLock);
        // Counted before the thread exists, so that AbortAndJoin cannot see zero in between; the
        // catch below takes it back.
        ++FRunning;
    }
    try {
        std::thread([self = shared_from_this(), Body = std::move(Body)] {
            Body();
            {
                std::lock_guard lock(self->FLock);
                --self->FRunning;
            }
            self->FEnded.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard lock(FLock);
        --FRunning;
        throw;
    }
}

bool TWorkerGroup::AbortAndJoin(std::chrono::milliseconds Limit) {
    FAbort->store(true);
    std::unique_lock lock(FLock);
    return FEnded.wait_for(lock, Limit, [this] { return FRunning == 0; });
}

int TWorkerGroup::Running() const {
    std::lock_guard lock(FLock);
    return FRunning;
}
