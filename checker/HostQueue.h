#pragma once

// Which waiting link check may start now, host by host. A run's links wait here per host (the
// host as the address names it, lower-cased); a host holds at most a few checks at once while
// other hosts' links go ahead, and within one host the links keep their order. What the checks
// found out about a host changes how it is treated for the rest of the run:
// - a host gets one check at a time until it has answered one, so that a host that is gone costs
//   one wait, not one per link at once;
// - a host that did not answer (connect time-out, name not resolved) is tried once more with a
//   short connect limit; when that fails too, its remaining links are settled without a request,
//   by the verdict of the first. A host that answered any link is never treated so;
// - a host that answers 429, or 503 with Retry-After, is paused for the wait it asks (capped),
//   the link that drew it is checked again at the head of its host's queue, and from then on the
//   host gets one check at a time at the pace it was seen to take. A host that turns one link
//   away through every pause refuses whatever the pace: its links then get one answer each.
// A plain class: no thread, no clock of its own (every call that looks at time is given Now), so
// a test drives it step by step.

#include "checker/ProbeReason.h"
#include "core/CheckReasons.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a link's check goes: the host name as the address gives it, lower-cased, and the host
// with its port, the unit a dead server is known by. Both empty for addresses without a host
// (local files, addresses that are not checked), which no host rule holds back.
struct TLinkHost {
    std::string Host;
    std::string Endpoint; // "host:port", the scheme's port when none is written
    bool operator==(const TLinkHost&) const = default;
};
TLinkHost LinkHostOf(std::string_view Url);

struct THostRules {
    // Checks one host may hold at once.
    int PerHost = 2;
    // Links read ahead of the checks, waiting for their hosts: how far the run looks to find
    // the hosts that have the most work left.
    std::size_t ReadAhead = 1024;
    // A host gets one check at a time until it has answered one.
    bool OneUntilAnswered = true;
    // The connect limit of the one more try a silent host gets.
    std::chrono::milliseconds SecondTryConnect{std::chrono::seconds(5)};
    // How often a link that drew a busy answer is checked again before its answer stands.
    int BusyRechecks = 3;
    // The longest pause a busy host gets, whatever it asks for, and the slowest pace: no longer
    // than a single check would wait before its retry.
    std::chrono::milliseconds MaxBusyWait{kMaxRetryWait};
};

class THostQueue {
public:
    using TClock = std::chrono::steady_clock;
    using TTime = TClock::time_point;

    // How a check on a host ended, as far as the host rules care.
    enum class TEnding {
        Answered, // the host answered (any status, a refused connection, a TLS failure...)
        Silent,   // no connection: connect time-out or name not resolved, at the host itself
        Busy,     // 429, or 503 with Retry-After: the host asks for a pause
        Unknown,  // ended without a verdict, or failed after a redirection elsewhere
    };
    struct TEndFacts {
        TEnding Ending = TEnding::Answered;
        std::chrono::milliseconds Pause{0}; // Busy: the wait the host asked for
        std::string Url;                    // Silent: the link's address, for the others' reason
        TReasonKind Kind = TReasonKind::rkUnknown; // Silent: its reason kind
        int Image = 0;                             // Silent: its verdict
        int Rechecked = 0; // Busy: how often this link was checked again already
    };
    // What the dispatcher does with the verdict of an ended check.
    enum class TAfter { Keep, CheckAgain };

    // A link settled without a request: its host was found dead on FirstUrl's check.
    struct TSettled {
        std::uint64_t Ticket;
        std::string FirstUrl;
        TReasonKind Kind; // the first link's reason: rkConnectTimeout or rkNameNotFound
        int Image;
    };
    struct TStart {
        std::uint64_t Ticket;
        bool SecondTry; // the host has not answered once yet: a short connect limit
    };

    explicit THostQueue(THostRules Rules = {});

    // A link waits. Links of a higher Rank go first; of one rank, hosts take turns by their
    // standing (see TStanding), and within a host the lower Ticket goes first. Front: ahead of
    // its host's other links (a link checked again after a busy answer). A link of a host
    // already found dead is settled at once (see TakeSettled).
    void Add(std::uint64_t Ticket, const TLinkHost& Host, int Rank, bool Front = false);
    // The next link that may start at Now, counted as running on its host; nothing when every
    // waiting link's host is full, paused or pacing.
    std::optional<TStart> Next(TTime Now);
    // A running link's check ended: what it taught about its host, and whether its verdict
    // stands. A link to be checked again is not added back: the caller adds it (Front) under a
    // new ticket. The ticket no longer counts as running.
    TAfter Ended(std::uint64_t Ticket, const TEndFacts& Facts, TTime Now);
    // A running link's check ended without a verdict: its host's place is free again. Nothing
    // when the ticket has already ended.
    void Release(std::uint64_t Ticket);
    // The waiting links whose host has been found dead, taken out of the queue.
    std::vector<TSettled> TakeSettled();
    // Drops every waiting link but the earliest of the latest run (after a stop); the dropped
    // tickets, in their order.
    std::vector<std::uint64_t> DropAllButFirst();
    // Every waiting link, taken out.
    std::vector<std::uint64_t> DropAll();

    // When a waiting link held back only by a pause or a pace may go; nothing when none is.
    std::optional<TTime> NextWake(TTime Now) const;
    std::size_t Waiting() const { return FWaitingCount; }
    std::size_t Running() const { return FRunning.size(); }
    // Checks on Host running now.
    int RunningOn(const std::string& Host) const;

private:
    struct TWaiting {
        std::uint64_t Ticket;
        int Rank;
        std::string Endpoint;
    };
    struct THostState {
        std::deque<TWaiting> Queue;
        int Running = 0;
        int Ended = 0;                     // its checks that ended in this run
        std::chrono::nanoseconds Spent{0}; // and the time they took, together
        TTime PausedUntil{};
        std::chrono::milliseconds Interval{0}; // between starts, once the host asked for a pause
        TTime LastStart{};
        std::deque<TTime> RecentStarts; // its checks' starts in the last pace window
        bool Answered = false;          // it answered a check of this run
        bool Suspect = false;           // one of its ports did not answer: one at a time
        TTime PacedSince{};             // when Interval was last set
        bool Refusing = false;          // it turned a link away through every pause
    };
    enum class TEndpointState { Unknown, Answered, Suspect, Dead };
    struct TEndpoint {
        TEndpointState State = TEndpointState::Unknown;
        std::string FirstUrl;
        TReasonKind Kind = TReasonKind::rkUnknown;
        int Image = 0;
    };
    struct TRunning {
        std::string Host;
        std::string Endpoint;
        TTime Started;
        long StartsBefore = 0; // the host's checks started in the pace window before this one
    };

    int LimitOf(const std::string& Host, const THostState& State) const;
    // Where a ready host's next link stands among the others'.
    struct TStanding {
        int Rank = 0;
        bool Paced = false; // it asked for a pause: its starts come at its own times
        bool Lead = false;  // of the hosts heard from, the one with the most time left
        bool New = false;   // not heard from yet
        double Left = 0;    // SecondsLeft
        std::uint64_t Ticket = 0;
        bool GoesBefore(const TStanding& Other) const;
    };
    TStanding StandingOf(const std::string& Host, const THostState& State) const;
    // Chooses the lead host: of those heard from, the one with the most time left.
    void UpdateLead();
    // The least time the host's waiting links will take, as far as the run's checks tell.
    double SecondsLeft(const std::string& Host, const THostState& State) const;
    std::optional<TTime> ReadyAt(const std::string& Host, const THostState& State) const;
    void SettleDead(const std::string& Endpoint);
    void TakeOut(THostState& State, std::size_t Index);

    THostRules FRules;
    std::map<std::string, THostState> FHosts;
    std::map<std::string, TEndpoint> FEndpoints;
    std::map<std::uint64_t, TRunning> FRunning;
    std::vector<TSettled> FSettled;
    std::size_t FWaitingCount = 0;
    std::string FLead; // the host whose places are kept filled first; none when empty
};
