#include "checker/HostQueue.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <curl/curl.h>
#include <limits>
#include <memory>
#include <utility>

namespace {

struct TUrlDeleter {
    void operator()(CURLU* Url) const { curl_url_cleanup(Url); }
};
struct TCharDeleter {
    void operator()(char* Text) const { curl_free(Text); }
};

std::string UrlPart(CURLU* Url, CURLUPart Part, unsigned int Flags) {
    char* raw = nullptr;
    if (curl_url_get(Url, Part, &raw, Flags) != CURLUE_OK || !raw)
        return {};
    std::unique_ptr<char, TCharDeleter> text(raw);
    return text.get();
}

// How far back the starts of a host's checks tell its pace.
constexpr std::chrono::seconds kPaceWindow{1};
// The pace kept is a little slower than the one the host was seen to take.
constexpr int kPaceMarginPercent = 115;
// What a check of a page on the web takes, about.
constexpr std::chrono::milliseconds kTypicalCheck{500};
// How many times the time a lead host has left another must have to take the lead over.
constexpr double kLeadMargin = 2;

} // namespace

TLinkHost LinkHostOf(std::string_view Url) {
    std::unique_ptr<CURLU, TUrlDeleter> parsed(curl_url());
    const std::string text(Url);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return {};
    const std::string scheme = AsciiLowered(UrlPart(parsed.get(), CURLUPART_SCHEME, 0));
    if (scheme != "http" && scheme != "https" && scheme != "ftp")
        return {};
    const std::string host = AsciiLowered(UrlPart(parsed.get(), CURLUPART_HOST, 0));
    if (host.empty())
        return {};
    const std::string port = UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return {host, host + ":" + port};
}

THostQueue::THostQueue(THostRules Rules) : FRules(Rules) {
    FRules.PerHost = std::max(1, FRules.PerHost);
}

void THostQueue::Add(std::uint64_t Ticket, const TLinkHost& Host, int Rank, bool Front) {
    const auto endpoint = FEndpoints.find(Host.Endpoint);
    if (!Host.Endpoint.empty() && endpoint != FEndpoints.end() &&
        endpoint->second.State == TEndpointState::Dead) {
        FSettled.push_back(
            {Ticket, endpoint->second.FirstUrl, endpoint->second.Kind, endpoint->second.Image});
        return;
    }
    auto& queue = FHosts[Host.Host].Queue;
    TWaiting waiting{Ticket, Rank, Host.Endpoint};
    // Within a host the links keep their order; a later run's links go before an earlier
    // run's that still wait.
    const auto at = Front ? queue.begin()
                          : std::find_if(queue.begin(), queue.end(),
                                         [&](const TWaiting& Other) { return Other.Rank < Rank; });
    queue.insert(at, std::move(waiting));
    ++FWaitingCount;
}

int THostQueue::LimitOf(const std::string& Host, const THostState& State) const {
    if (Host.empty())
        return std::numeric_limits<int>::max();
    const bool untried = FRules.OneUntilAnswered && !State.Answered;
    return untried || State.Suspect || State.Interval.count() > 0 ? 1 : FRules.PerHost;
}

std::optional<THostQueue::TTime> THostQueue::ReadyAt(const std::string& Host,
                                                     const THostState& State) const {
    if (State.Queue.empty() || State.Running >= LimitOf(Host, State))
        return std::nullopt;
    return std::max(State.PausedUntil, State.LastStart + State.Interval);
}

double THostQueue::SecondsLeft(const std::string& Host, const THostState& State) const {
    const auto waiting = static_cast<long>(State.Queue.size());
    if (waiting == 0)
        return 0;
    using TSeconds = std::chrono::duration<double>;
    // A host's checks take as long as they have taken, but no less than a typical check: below
    // that, how many links a host has decides, since the rate it takes, not the time it answers
    // in, holds its links back, and that shows only once it is asked often.
    const double perCheck = std::max(TSeconds(State.Spent).count() / std::max(1, State.Ended),
                                     TSeconds(kTypicalCheck).count());
    const long limit = std::min<long>(LimitOf(Host, State), waiting);
    const long rounds = (waiting + limit - 1) / limit;
    return static_cast<double>(rounds) *
           std::max(perCheck, TSeconds(State.Interval).count() * static_cast<double>(limit));
}

THostQueue::TStanding THostQueue::StandingOf(const std::string& Host,
                                             const THostState& State) const {
    TStanding standing;
    standing.Rank = State.Queue.front().Rank;
    standing.Paced = State.Interval.count() > 0;
    standing.Lead = !FLead.empty() && FLead == Host;
    standing.New = !Host.empty() && State.Ended == 0;
    standing.Left = SecondsLeft(Host, State);
    standing.Ticket = State.Queue.front().Ticket;
    return standing;
}

void THostQueue::UpdateLead() {
    // A host heard from with links waiting. A paced host goes first at its own times anyway, one
    // check at a time: leading, it would only keep the lead from a host that can use it.
    const auto mayLead = [](const std::string& Host, const THostState& State) {
        return !Host.empty() && State.Ended > 0 && !State.Queue.empty() &&
               State.Interval.count() == 0;
    };
    const auto current = FLead.empty() ? FHosts.end() : FHosts.find(FLead);
    const double leadLeft = current != FHosts.end() && mayLead(current->first, current->second)
                                ? SecondsLeft(current->first, current->second)
                                : 0;
    const std::string* most = nullptr;
    double mostLeft = 0;
    for (const auto& [host, state] : FHosts)
        if (mayLead(host, state)) {
            const double left = SecondsLeft(host, state);
            if (!most || left > mostLeft) {
                most = &host;
                mostLeft = left;
            }
        }
    // The lead passes on only to a host with clearly more left: hosts with about as much
    // would otherwise take it in turns, and keep the hosts not heard from yet waiting.
    if (most && (leadLeft == 0 || mostLeft > kLeadMargin * leadLeft))
        FLead = *most;
    else if (leadLeft == 0)
        FLead.clear();
}

bool THostQueue::TStanding::GoesBefore(const TStanding& Other) const {
    if (Rank != Other.Rank)
        return Rank > Other.Rank;
    if (Paced != Other.Paced)
        return Paced;
    if (Lead != Other.Lead)
        return Lead;
    if (New != Other.New)
        return New;
    if (Left != Other.Left)
        return Left > Other.Left;
    return Ticket < Other.Ticket;
}

std::optional<THostQueue::TStart> THostQueue::Next(TTime Now) {
    UpdateLead();
    THostState* best = nullptr;
    const std::string* bestHost = nullptr;
    TStanding bestStanding;
    for (auto& [host, state] : FHosts) {
        const auto ready = ReadyAt(host, state);
        if (!ready || *ready > Now)
            continue;
        const TStanding standing = StandingOf(host, state);
        if (!best || standing.GoesBefore(bestStanding)) {
            best = &state;
            bestHost = &host;
            bestStanding = standing;
        }
    }
    if (!best)
        return std::nullopt;
    TWaiting head = std::move(best->Queue.front());
    best->Queue.pop_front();
    --FWaitingCount;
    ++best->Running;
    best->LastStart = Now;
    const auto endpoint = FEndpoints.find(head.Endpoint);
    const bool secondTry =
        endpoint != FEndpoints.end() && endpoint->second.State == TEndpointState::Suspect;
    auto& starts = best->RecentStarts;
    while (!starts.empty() && starts.front() < Now - kPaceWindow)
        starts.pop_front();
    FRunning[head.Ticket] = {*bestHost, head.Endpoint, Now, static_cast<long>(starts.size())};
    starts.push_back(Now);
    return TStart{head.Ticket, secondTry};
}

void THostQueue::Release(std::uint64_t Ticket) {
    const auto running = FRunning.find(Ticket);
    if (running == FRunning.end())
        return;
    --FHosts[running->second.Host].Running;
    FRunning.erase(running);
}

THostQueue::TAfter THostQueue::Ended(std::uint64_t Ticket, const TEndFacts& Facts, TTime Now) {
    const auto running = FRunning.find(Ticket);
    if (running == FRunning.end())
        return TAfter::Keep;
    const TRunning ended = std::move(running->second);
    FRunning.erase(running);
    THostState& host = FHosts[ended.Host];
    --host.Running;
    ++host.Ended;
    host.Spent += Now - ended.Started;
    if (ended.Host.empty())
        return TAfter::Keep;
    TEndpoint& endpoint = FEndpoints[ended.Endpoint];

    switch (Facts.Ending) {
    case TEnding::Unknown:
        return TAfter::Keep;
    case TEnding::Answered:
        endpoint.State = TEndpointState::Answered;
        host.Answered = true;
        host.Suspect = false;
        return TAfter::Keep;
    case TEnding::Silent:
        if (endpoint.State == TEndpointState::Unknown) {
            endpoint = {TEndpointState::Suspect, Facts.Url, Facts.Kind, Facts.Image};
            host.Suspect = true;
        } else if (endpoint.State == TEndpointState::Suspect) {
            endpoint.State = TEndpointState::Dead;
            host.Suspect = false;
            SettleDead(ended.Endpoint);
        }
        return TAfter::Keep;
    case TEnding::Busy:
        break;
    }

    // The host answered, if only to ask for a pause.
    endpoint.State = TEndpointState::Answered;
    host.Answered = true;
    if (host.Refusing)
        return TAfter::Keep;
    if (Facts.Rechecked >= FRules.BusyRechecks) {
        // It turned one link away through every pause: it refuses, whatever the pace. Its links
        // get one answer each from now on, so that the run ends in its time.
        host.Refusing = true;
        host.Interval = {};
        host.PausedUntil = {};
        return TAfter::Keep;
    }
    const auto pause = std::clamp(Facts.Pause, std::chrono::milliseconds(0), FRules.MaxBusyWait);
    host.PausedUntil = std::max(host.PausedUntil, Now + pause);
    using std::chrono::milliseconds;
    if (host.Interval.count() == 0 || ended.Started < host.PacedSince) {
        // The pace it took: as many starts a second as were started on it in the second before
        // the check it turned away, whether they had ended then or not. Checks that ran into the
        // same wall before the pace was set leave it as it is, or slow it: they saw fewer before
        // them.
        const milliseconds seen =
            milliseconds(kPaceWindow) * kPaceMarginPercent / 100 / std::max(1L, ended.StartsBefore);
        if (host.Interval.count() == 0)
            host.PacedSince = Now;
        host.Interval = std::max(host.Interval, std::min(seen, FRules.MaxBusyWait));
    } else {
        // Asked for a pause once more at that pace: slower again.
        host.Interval = std::min(host.Interval * 2, FRules.MaxBusyWait);
        host.PacedSince = Now;
    }
    return TAfter::CheckAgain;
}

void THostQueue::TakeOut(THostState& State, std::size_t Index) {
    State.Queue.erase(State.Queue.begin() + static_cast<std::ptrdiff_t>(Index));
    --FWaitingCount;
}

void THostQueue::SettleDead(const std::string& Endpoint) {
    const TEndpoint& dead = FEndpoints[Endpoint];
    for (auto& [host, state] : FHosts)
        for (std::size_t i = state.Queue.size(); i-- > 0;)
            if (state.Queue[i].Endpoint == Endpoint) {
                FSettled.push_back({state.Queue[i].Ticket, dead.FirstUrl, dead.Kind, dead.Image});
                TakeOut(state, i);
            }
    std::sort(FSettled.begin(), FSettled.end(),
              [](const TSettled& A, const TSettled& B) { return A.Ticket < B.Ticket; });
}

std::vector<THostQueue::TSettled> THostQueue::TakeSettled() {
    return std::exchange(FSettled, {});
}

std::vector<std::uint64_t> THostQueue::DropAll() {
    std::vector<std::uint64_t> dropped;
    for (auto& [host, state] : FHosts) {
        for (const TWaiting& waiting : state.Queue)
            dropped.push_back(waiting.Ticket);
        state.Queue.clear();
    }
    FWaitingCount = 0;
    std::sort(dropped.begin(), dropped.end());
    return dropped;
}

std::vector<std::uint64_t> THostQueue::DropAllButFirst() {
    THostState* firstHost = nullptr;
    for (auto& [host, state] : FHosts)
        if (!state.Queue.empty()) {
            const TWaiting& head = state.Queue.front();
            const TWaiting* first = firstHost ? &firstHost->Queue.front() : nullptr;
            if (!first || head.Rank > first->Rank ||
                (head.Rank == first->Rank && head.Ticket < first->Ticket))
                firstHost = &state;
        }
    if (!firstHost)
        return {};
    TWaiting kept = firstHost->Queue.front();
    std::vector<std::uint64_t> dropped = DropAll();
    dropped.erase(std::find(dropped.begin(), dropped.end(), kept.Ticket));
    firstHost->Queue.push_back(std::move(kept));
    FWaitingCount = 1;
    return dropped;
}

std::optional<THostQueue::TTime> THostQueue::NextWake(TTime Now) const {
    std::optional<TTime> wake;
    for (const auto& [host, state] : FHosts) {
        const auto ready = ReadyAt(host, state);
        if (ready && *ready > Now && (!wake || *ready < *wake))
            wake = *ready;
    }
    return wake;
}

int THostQueue::RunningOn(const std::string& Host) const {
    const auto host = FHosts.find(Host);
    return host == FHosts.end() ? 0 : host->second.Running;
}
