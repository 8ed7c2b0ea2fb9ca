#include "checker/DownThread.h"

#include "treeview/LinkImage.h"

#include <atomic>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> gAlive{0};
std::atomic<std::uint64_t> gNextId{1};

// Checks must never slow the window: the worker's own thread gets the highest nice value.
// Linux keeps a nice value per thread, so only this thread is lowered.
void LowerOwnPriority() {
    constexpr int kLowestPriority = 19;
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kLowestPriority);
}

} // namespace

TDownThread::TDownThread(std::string Url, std::string Agent, std::string Path,
                         std::int32_t NodeIndex, std::int32_t Slot)
    : FUrl(std::move(Url)), FAgent(std::move(Agent)), FPath(std::move(Path)), FNodeIndex(NodeIndex),
      FSlot(Slot), FId(gNextId++) {
    FParams.Agent = FAgent;
    ++gAlive;
}

TDownThread::~TDownThread() {
    --gAlive;
}

int TDownThread::Alive() {
    return gAlive.load();
}

void TDownThread::SetTimeouts(std::chrono::milliseconds Connect, std::chrono::milliseconds Total) {
    FParams.ConnectTimeout = Connect;
    FParams.TotalTimeout = Total;
}

void TDownThread::Resume(std::unique_ptr<TDownThread> Thread,
                         std::shared_ptr<TCheckChannel> Channel) {
    Thread->FChannel = std::move(Channel);
    // Detached: a worker held by a silent server must never keep the program from ending.
    std::thread([self = std::move(Thread)] {
        try {
            self->Execute();
        } catch (...) {
            // An error anywhere in the test ends the worker without a verdict.
        }
        try {
            const TCheckReport report = self->Report();
            self->FChannel->Deliver([report](TCheckSink& Sink) { Sink.DownThreadDone(report); });
        } catch (...) {
        }
    }).detach();
}

TCheckReport TDownThread::Report() const {
    return TCheckReport{FPath, FNodeIndex, FSlot, FImage, FId};
}

void TDownThread::Execute() {
    FUnsupported = false;
    LowerOwnPriority();
    switch (ClassifyUrl(FUrl)) {
    case TLinkKind::lkFile:
        FUrl = FileUrlToPath(FUrl);
        FReachable = LinkFileExists(FUrl);
        break;
    case TLinkKind::lkInternet:
        FReachable = ProbeInternet(FUrl, FParams).Reachable;
        break;
    case TLinkKind::lkUnsupported:
        FUnsupported = true;
        break;
    }
    UpdateNode();
}

void TDownThread::UpdateNode() {
    FImage = TLinkVerdict{FUnsupported, FReachable}.Image();
    const TCheckReport report = Report();
    FChannel->Deliver([report](TCheckSink& Sink) { Sink.UpdateNode(report); });
}
