#pragma once

// Counting the links below the Favorites folder on a worker thread, so that a folder of any
// size or shape never keeps the window from showing or answering. The number reaches the main
// thread by a queued call; a count that is started again before it ends is stopped, and every
// caller still waiting gets the new count's number instead.

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TItemCounter : public QObject {
    Q_OBJECT

public:
    using TDone = std::function<void(int Count)>;

    explicit TItemCounter(QObject* Parent = nullptr);
    // Stops a running count and waits for its thread; no Done is called any more.
    ~TItemCounter() override;
    TItemCounter(const TItemCounter&) = delete;
    TItemCounter& operator=(const TItemCounter&) = delete;

    // Counts the links below Folder (see CountItems) on a worker thread; Done gets the number on
    // the main thread. A count still running is stopped and begun again for Folder.
    void Start(const std::string& Folder, TDone Done);
    // Waits, without serving events, at most Limit for the running count: when it ends in time
    // its callers are told now. True when no count is running any more.
    bool Wait(std::chrono::milliseconds Limit);
    bool Running() const { return FResult != nullptr; }

private:
    // What the worker hands over; shared, since a stopped worker may still be ending.
    struct TResult {
        std::mutex Lock;
        std::condition_variable Ended;
        bool Done = false;
        int Count = 0;
    };

    void StopWorker();
    void Deliver(const std::shared_ptr<TResult>& Result, int Count);

    std::vector<TDone> FWaiting;
    std::shared_ptr<TResult> FResult;
    std::jthread FWorker;
};
