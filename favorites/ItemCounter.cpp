#include "favorites/ItemCounter.h"

#include "favorites/TreeLoader.h"

#include <QCoreApplication>

TItemCounter::TItemCounter(QObject* Parent) : QObject(Parent) {}

TItemCounter::~TItemCounter() {
    FWaiting.clear();
    StopWorker();
}

void TItemCounter::StopWorker() {
    if (FWorker.joinable()) {
        FWorker.request_stop();
        FWorker.join();
    }
    FResult.reset();
}

void TItemCounter::Start(const std::string& Folder, TDone Done) {
    StopWorker();
    if (Done)
        FWaiting.push_back(std::move(Done));
    auto result = std::make_shared<TResult>();
    FResult = result;
    FWorker = std::jthread([this, result, Folder](std::stop_token Stop) {
        const int count = CountItems(Folder, Stop);
        if (Stop.stop_requested())
            return;
        {
            const std::lock_guard<std::mutex> hold(result->Lock);
            result->Done = true;
            result->Count = count;
        }
        result->Ended.notify_all();
        // The thread is joined before this object goes, so the call finds it alive; a call
        // still queued when it goes is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, result, count] { Deliver(result, count); }, Qt::QueuedConnection);
    });
}

void TItemCounter::Deliver(const std::shared_ptr<TResult>& Result, int Count) {
    // Only the latest count is told, and only once (Wait may have told it already).
    if (Result != FResult)
        return;
    FResult.reset();
    std::vector<TDone> waiting;
    waiting.swap(FWaiting);
    for (const TDone& done : waiting)
        done(Count);
}

bool TItemCounter::Wait(std::chrono::milliseconds Limit) {
    const std::shared_ptr<TResult> result = FResult;
    if (!result)
        return true;
    int count = 0;
    {
        std::unique_lock<std::mutex> hold(result->Lock);
        if (!result->Ended.wait_for(hold, Limit, [&] { return result->Done; }))
            return false;
        count = result->Count;
    }
    Deliver(result, count);
    return !FResult;
}

