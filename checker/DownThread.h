#pragma once

// The link check worker: tests one bookmarked address on a thread of its own, at the lowest
// priority, and hands its verdict to the main thread. It never holds a tree item; it carries
// the item's absolute position and the shortcut's item path, and the main thread finds the
// item again when the verdict arrives.

#include "checker/CheckRelay.h"
#include "checker/LinkProbe.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class TDownThread {
public:
    // The address, the agent name, the shortcut's item path, the item's absolute position and
    // the worker slot (1..6). Nothing runs until Resume.
    TDownThread(std::string Url, std::string Agent, std::string Path, std::int32_t NodeIndex,
                std::int32_t Slot);
    ~TDownThread();
    TDownThread(const TDownThread&) = delete;
    TDownThread& operator=(const TDownThread&) = delete;

    // Starts the worker on a thread of its own. From then on the worker owns itself: it reports
    // its verdict (UpdateNode) and its end (DownThreadDone) through Channel, each time waiting
    // until the main thread has run the report, and then frees itself. Throws std::system_error
    // when no thread can be made; the worker is then already freed and reports nothing.
    static void Resume(std::unique_ptr<TDownThread> Thread, std::shared_ptr<TCheckChannel> Channel);

    std::uint64_t Id() const { return FId; }
    std::int32_t Slot() const { return FSlot; }

    // Shortens the time-outs of the Internet test (tests only; the program keeps the defaults).
    void SetTimeouts(std::chrono::milliseconds Connect, std::chrono::milliseconds Total);

    // Workers made and not yet freed, over the whole process.
    static int Alive();

private:
    // The thread body: classify, test, report.
    void Execute();
    // Hands the verdict to the main thread and waits until it has been applied.
    void UpdateNode();
    TCheckReport Report() const;

    std::string FUrl;
    std::string FAgent;
    std::string FPath;
    std::int32_t FNodeIndex;
    std::int32_t FSlot;
    bool FReachable = false;
    bool FUnsupported = false;
    int FImage = -1; // the verdict handed over, -1 until then

    std::uint64_t FId;
    TProbeParams FParams;
    std::shared_ptr<TCheckChannel> FChannel;
};
