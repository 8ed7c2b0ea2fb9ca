#include "checker/CheckWorker.h"

#include <QtGlobal>
#include <ctime>
#include <exception>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Checks must never slow the window: the worker's own thread gets the highest nice value.
// Linux keeps a nice value per thread, so only this thread is lowered.
void LowerOwnPriority() {
    constexpr int kLowestPriority = 19;
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kLowestPriority);
}

void WarnAboutCurrentException(const char* Where, const std::string& Path) noexcept {
    try {
        throw;
    } catch (const std::exception& error) {
        qWarning("%s %s: %s", Where, Path.c_str(), error.what());
    } catch (...) {
        qWarning("%s %s: unknown error", Where, Path.c_str());
    }
}

// The verdict on a shortcut whose address was cut on reading: checking the part that is left
// would pass judgement on another address than the bookmark's.
TLinkVerdict CutAddressVerdict() {
    TLinkVerdict verdict;
    verdict.Unsupported = true;
    verdict.Reason.Kind = TReasonKind::rkAddressCut;
    verdict.Reason.CheckedAt = static_cast<std::int64_t>(std::time(nullptr));
    return verdict;
}

} // namespace

TCheckWorker::TCheckWorker(std::string Url, std::string Path, std::int32_t NodeIndex,
                           TProbeParams Params, bool AddressCut, std::uint64_t Ticket)
    : FUrl(std::move(Url)), FPath(std::move(Path)), FNodeIndex(NodeIndex),
      FParams(std::move(Params)), FAddressCut(AddressCut), FTicket(Ticket) {}

void TCheckWorker::Start(std::unique_ptr<TCheckWorker> Thread,
                         std::shared_ptr<TCheckChannel> Channel, TWorkerGroup& Group) {
    Thread->FChannel = std::move(Channel);
    Thread->FParams.Abort = Group.AbortFlag();
    Group.Start([self = std::shared_ptr<TCheckWorker>(std::move(Thread))] {
        try {
            self->Execute();
        } catch (...) {
            // The worker ends without a verdict; its end notice below puts the link back.
            WarnAboutCurrentException("link check failed for", self->FPath);
        }
        try {
            const TCheckReport report = self->Report();
            self->FChannel->Deliver([report](TCheckSink& Sink) { Sink.WorkerEnded(report); });
        } catch (...) {
            WarnAboutCurrentException("end of link check not reported for", self->FPath);
        }
    });
}

TCheckReport TCheckWorker::Report() const {
    return TCheckReport{FPath, FNodeIndex, FImage, {}, FTicket, {}};
}

void TCheckWorker::Execute() {
    LowerOwnPriority();
    TLinkVerdict verdict = FAddressCut ? CutAddressVerdict() : CheckLink(FUrl, FParams);
    if (FParams.Abort && *FParams.Abort)
        return; // told to stop: what the test found is no verdict
    const int image = verdict.Image();
    const TCheckReport report{.Path = FPath,
                              .NodeIndex = FNodeIndex,
                              .Image = image,
                              .Reason = std::move(verdict.Reason),
                              .Ticket = FTicket,
                              .RetryAfter = std::move(verdict.RetryAfter)};
    // Only a verdict the main thread has applied counts; one it could not apply leaves the
    // end notice to put the link back.
    if (FChannel->Deliver([report](TCheckSink& Sink) { Sink.VerdictReady(report); }))
        FImage = image;
}
