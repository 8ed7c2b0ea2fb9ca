#pragma once

// The link check worker: tests one bookmarked address on a thread of its own, at the lowest
// priority, and hands its verdict to the main thread. It never holds a tree item; it carries
// the item's absolute position and the shortcut's item path, and the main thread finds the
// item again when the verdict arrives.

#include "checker/CheckRelay.h"
#include "checker/LinkProbe.h"
#include "checker/WorkerGroup.h"

#include <cstdint>
#include <memory>
#include <string>

class TCheckWorker {
public:
    // The address, the shortcut's item path, the item's absolute position, and how the test is
    // made. An address that the shortcut gave back cut (AddressCut) is not the bookmark: it is
    // not probed, and its verdict is not checkable. Nothing runs until Start.
    // Ticket comes back with every report, so the dispatcher knows which of its checks ended.
    TCheckWorker(std::string Url, std::string Path, std::int32_t NodeIndex, TProbeParams Params,
                 bool AddressCut = false, std::uint64_t Ticket = 0);
    TCheckWorker(const TCheckWorker&) = delete;
    TCheckWorker& operator=(const TCheckWorker&) = delete;

    // Starts the worker on a thread of Group. From then on the worker owns itself: it reports
    // its verdict (VerdictReady) and its end (WorkerEnded) through Channel, each time waiting
    // until the main thread has run the report, and then frees itself. A worker that Group
    // tells to stop ends without a verdict. Throws std::system_error when no thread can be
    // made; the worker is then already freed and reports nothing.
    static void Start(std::unique_ptr<TCheckWorker> Thread, std::shared_ptr<TCheckChannel> Channel,
                      TWorkerGroup& Group);

private:
    // The thread body: test, then report the verdict.
    void Execute();
    TCheckReport Report() const;

    std::string FUrl;
    std::string FPath;
    std::int32_t FNodeIndex;
    TProbeParams FParams;
    bool FAddressCut;
    std::uint64_t FTicket;
    int FImage = -1; // the verdict as applied by the main thread, -1 until then
    std::shared_ptr<TCheckChannel> FChannel;
};
