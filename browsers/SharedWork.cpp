/*
 * Runs one callable over the indices 0 to Count - 1 on several threads, which draw the next index
 * from a shared atomic counter, and passes the first exception caught on to the caller.
 */
#include "browsers/SharedWork.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void ForEachOnThreads(std::size_t Count, unsigned MaxThreads,
                      const std::function<void(std::size_t Index)>& Work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (std::size_t at = next++; at < Count && !failed; at = next++)
                Work(at);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    const std::size_t threads =
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()),
                               std::max(1u, MaxThreads), std::max<std::size_t>(Count, 1)});
    {
        // A jthread joins in its destructor, so the end of this block waits for the helpers; only
        // then can failure be read without the lock.
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < threads; ++i)
            helpers.emplace_back(work);
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
}
