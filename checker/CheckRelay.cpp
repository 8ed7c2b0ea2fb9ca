#include "checker/CheckRelay.h"

#include <QMetaObject>
#include <QThread>
#include <QtGlobal>
#include <condition_variable>
#include <exception>

namespace {

// Where a waiting worker learns that its call is gone, run or dropped.
struct TWake {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Ran = false;

    void Finish(bool ran) {
        {
            std::lock_guard lock(Lock);
            Ran = Ran || ran;
            Finished = true;
        }
        Done.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(Lock);
        Done.wait(lock, [this] { return Finished; });
        return Ran;
    }
};

// Travels with the posted call. However the call ends (run, dropped unrun when its receiver is
// deleted, or thrown away with the main thread's queue at exit), the worker is let go.
struct TWakeOnDestroy {
    explicit TWakeOnDestroy(std::shared_ptr<TWake> wake) : Wake(std::move(wake)) {}
    TWakeOnDestroy(const TWakeOnDestroy&) = delete;
    TWakeOnDestroy& operator=(const TWakeOnDestroy&) = delete;
    ~TWakeOnDestroy() { Wake->Finish(Ran); }

    std::shared_ptr<TWake> Wake;
    bool Ran = false;
};

} // namespace

bool TCheckChannel::Deliver(TCall Call) {
    std::unique_lock lock(FLock);
    QObject* office = FPostOffice;
    if (!office)
        return false;
    if (QThread::currentThread() == office->thread()) {
        lock.unlock();
        return RunHere(Call);
    }
    auto wake = std::make_shared<TWake>();
    auto ticket = std::make_shared<TWakeOnDestroy>(wake);
    ++FWaiting;
    // Posted under the lock, so Close cannot slip in between the check above and the post.
    const bool posted = QMetaObject::invokeMethod(
        office, [this, Call = std::move(Call), ticket] { ticket->Ran = RunHere(Call); },
        Qt::QueuedConnection);
    lock.unlock();
    ticket.reset(); // from here only the posted call keeps it
    const bool ran = posted && wake->Wait();
    --FWaiting;
    return ran;
}

bool TCheckChannel::RunHere(const TCall& Call) {
    TCheckSink* sink = FSink;
    if (!sink)
        return false;
    // Nothing may cross the event loop: a report that cannot be applied is logged, and its
    // worker learns that it did not run.
    try {
        Call(*sink);
        return true;
    } catch (const std::exception& error) {
        qWarning("a link check report could not be applied: %s", error.what());
    } catch (...) {
        qWarning("a link check report could not be applied");
    }
    return false;
}

void TCheckRelay::TDeleteLater::operator()(QObject* Object) const {
    Object->deleteLater();
}

TCheckRelay::TCheckRelay(TCheckSink& Sink)
    : FChannel(std::make_shared<TCheckChannel>()), FPostOffice(new QObject) {
    FChannel->FSink = &Sink;
    FChannel->FPostOffice = FPostOffice.get();
}

TCheckRelay::~TCheckRelay() {
    Close();
}

void TCheckRelay::Close() {
    if (!FPostOffice)
        return;
    {
        std::lock_guard lock(FChannel->FLock);
        FChannel->FPostOffice = nullptr;
    }
    FChannel->FSink = nullptr;
    // Deleted later, not now: a hand-over may be running on it right now. Calls still queued
    // for it are dropped by RunHere, or thrown away unrun with it.
    FPostOffice.reset();
}
