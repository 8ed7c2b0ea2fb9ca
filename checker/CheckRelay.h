#pragma once

// The blocking hand-over from link check workers to the main thread.
//
// A worker calls TCheckChannel::Deliver, which posts the call to a QObject of the main thread
// and waits until the main thread has run it, so everything the sink touches is touched by the
// main thread alone and needs no lock.
//
// The main thread owns a TCheckRelay; closing or destroying it cuts the workers off: calls
// already queued are dropped unrun, later ones are refused at once, and every waiting worker is
// released. A worker holds only the channel, which outlives the relay, so a worker that ends
// after the window has gone never touches released state and never keeps the process waiting.

#include "checker/CheckSink.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TCheckChannel {
public:
    using TCall = std::function<void(TCheckSink&)>;

    // Runs Call with the sink on the main thread and waits until it has run. False when the
    // call was dropped because the relay was closed, or when it failed. On the main thread
    // itself the call runs at once.
    bool Deliver(TCall Call);

    // Workers blocked in a hand-over at this moment.
    int Waiting() const { return FWaiting.load(); }

private:
    friend class TCheckRelay;
    // Main thread: runs Call unless the relay has been closed meanwhile; true when it ran
    // through.
    bool RunHere(const TCall& Call);

    std::mutex FLock;
    QObject* FPostOffice = nullptr; // the main thread's receiver; nil once closed (FLock)
    TCheckSink* FSink = nullptr;    // touched by the main thread only
    std::atomic<int> FWaiting{0};
};

class TCheckRelay {
public:
    // Made on the main thread. Sink receives every report until the relay is closed.
    explicit TCheckRelay(TCheckSink& Sink);
    ~TCheckRelay();
    TCheckRelay(const TCheckRelay&) = delete;
    TCheckRelay& operator=(const TCheckRelay&) = delete;

    // The workers' side; each worker keeps a reference.
    std::shared_ptr<TCheckChannel> Channel() const { return FChannel; }

    // From now on reports are dropped and waiting workers released. Main thread only; safe
    // inside a hand-over too (a message box shown by the sink may let the window close).
    void Close();
    bool Closed() const { return !FPostOffice; }

private:
    struct TDeleteLater {
        void operator()(QObject* Object) const;
    };
    std::shared_ptr<TCheckChannel> FChannel;
    std::unique_ptr<QObject, TDeleteLater> FPostOffice;
};
