// The host queue as a plain class, step by step with a clock of the test's own: how many checks
// one host holds, the order links go in, a silent host settled after its second try, a busy host
// paused and paced.

#include "checker/HostQueue.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using TEnding = THostQueue::TEnding;

namespace {

const THostQueue::TTime T0{};

TLinkHost On(const std::string& Host, int Port = 80) {
    return {Host, Host + ":" + std::to_string(Port)};
}

// The tickets that start at Now, in the order they start, until none may.
std::vector<std::uint64_t> StartAll(THostQueue& Queue, THostQueue::TTime Now) {
    std::vector<std::uint64_t> started;
    while (const auto start = Queue.Next(Now))
        started.push_back(start->Ticket);
    return started;
}

// Host has been heard from: one check of it (under Ticket) took Took.
void Heard(THostQueue& Queue, const std::string& Host, std::uint64_t Ticket,
           std::chrono::milliseconds Took) {
    Queue.Add(Ticket, On(Host), 0);
    ASSERT_EQ(Queue.Next(T0)->Ticket, Ticket);
    Queue.Ended(Ticket, {}, T0 + Took);
}

const THostQueue::TEndFacts Answered{};

// Each host has answered one check (ticket 1000 on), as a run's first checks of a host make it
// known to answer.
void Warm(THostQueue& Queue, const std::vector<std::string>& Hosts) {
    std::uint64_t ticket = 1000;
    for (const std::string& host : Hosts) {
        Queue.Add(ticket, On(host), 0);
        Queue.Next(T0);
        Queue.Ended(ticket++, Answered, T0);
    }
}

THostQueue::TEndFacts Silent(const std::string& Url) {
    return {TEnding::Silent, 0ms, Url, TReasonKind::rkConnectTimeout, 2, 0};
}
THostQueue::TEndFacts Busy(std::chrono::milliseconds Pause, int Rechecked = 0) {
    return {TEnding::Busy, Pause, {}, TReasonKind::rkUnknown, 0, Rechecked};
}

} // namespace

TEST(LinkHostOf, HostAsTheAddressGivesItLowerCased) {
    const struct {
        const char* Url;
        TLinkHost Host;
    } cases[] = {
        {"http://Example.COM/Page", {"example.com", "example.com:80"}},
        {"https://example.com:8443/", {"example.com", "example.com:8443"}},
        {"https://example.com/", {"example.com", "example.com:443"}},
        {"ftp://files.example.org/pub/", {"files.example.org", "files.example.org:21"}},
        {"http://127.0.0.2:8080/x", {"127.0.0.2", "127.0.0.2:8080"}},
        {"http://[::1]:81/", {"[::1]", "[::1]:81"}},
        {"file:///home/me/a.txt", {}},
        {"mailto:me@example.com", {}},
        {"not an address", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkHostOf(c.Url), c.Host) << c.Url;
}

// A table of runs: links given as hosts in their order, and what starts with nothing ended.
TEST(HostQueue, NoHostHoldsMoreThanItsLimitAndOrderWithinAHostStays) {
    const struct {
        int PerHost;
        std::vector<std::string> Hosts; // ticket i+1 is on Hosts[i]
        std::vector<std::uint64_t> Started;
    } cases[] = {
        {2, {"a", "a", "a", "b"}, {1, 2, 4}},
        {2, {"a", "b", "a", "b", "a", "b", "c"}, {1, 2, 3, 4, 7}},
        {1, {"a", "a", "b", "b"}, {1, 3}},
        {3, {"a", "a", "a", "a"}, {1, 2, 3}},
        // links without a host (local files) are never held back
        {1, {"", "", "", "a", "a"}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        THostQueue queue(THostRules{.PerHost = c.PerHost});
        Warm(queue, {"a", "b", "c"});
        for (std::size_t i = 0; i < c.Hosts.size(); ++i)
            queue.Add(i + 1, c.Hosts[i].empty() ? TLinkHost{} : On(c.Hosts[i]), 0);
        std::vector<std::uint64_t> started = StartAll(queue, T0);
        // Hosts take turns by the work they have left; within one, the links keep their order.
        for (std::size_t i = 0; i < started.size(); ++i) {
            for (std::size_t j = i + 1; j < started.size(); ++j) {
                if (c.Hosts[started[i] - 1] == c.Hosts[started[j] - 1]) {
                    EXPECT_LT(started[i], started[j]) << c.Hosts.size() << " links";
                }
            }
        }
        std::sort(started.begin(), started.end());
        EXPECT_EQ(started, c.Started) << c.Hosts.size() << " links";
    }
}

// The run ends when its slowest host is done, so the hosts that would end it alone go first:
// - the host heard from with the most time left (its links over its limit, each taking as long
//   as its checks have, and no less than a typical check) keeps its places filled;
// - then hosts not heard from yet, each of which may cost one long wait;
// - then the others by the time they have left, and in their order when that is the same.
TEST(HostQueue, TheHostsWithTheMostWorkLeftGoFirst) {
    THostQueue queue;
    Heard(queue, "fast", 100, 100ms); // 4 links, 2 at once: 2 rounds of 0.5 s
    Heard(queue, "slow", 101, 3s);    // 1 link of 3 s
    Heard(queue, "big", 102, 50ms);   // 10 links, 2 at once: 5 rounds of 0.5 s
    for (std::uint64_t t = 1; t <= 4; ++t)
        queue.Add(t, On("fast"), 0);
    queue.Add(5, On("slow"), 0);
    for (std::uint64_t t = 6; t <= 15; ++t)
        queue.Add(t, On("big"), 0);
    queue.Add(16, On("new"), 0);
    queue.Add(17, On("new"), 0);
    // slow leads (3 s left), then big (2.5 s) while it has places, new (one at a time), fast.
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{5, 6, 7, 16, 1, 2}));

    // A later run still goes first.
    queue.Add(18, On("other"), 1);
    queue.Release(1);
    queue.Release(6);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{18, 8, 3}));
}

// The lead passes on only to a host with clearly more left: hosts with about as much work do not
// take it in turns and keep a host not heard from yet from its first check.
TEST(HostQueue, HostsWithAboutAsMuchLeftDoNotTakeTheLeadInTurns) {
    THostQueue queue;
    Heard(queue, "a", 100, 100ms);
    Heard(queue, "b", 101, 100ms);
    Heard(queue, "c", 102, 100ms);
    for (std::uint64_t t = 1; t <= 30; ++t)
        queue.Add(t, On(std::string(1, static_cast<char>('a' + (t - 1) % 3))), 0);
    queue.Add(31, On("new"), 0);
    std::vector<std::uint64_t> started;
    for (int i = 0; i < 4; ++i)
        started.push_back(queue.Next(T0)->Ticket);
    EXPECT_EQ(started, (std::vector<std::uint64_t>{1, 4, 31, 2}));
}

// A host that asked for a pause takes its starts at its own times; when one comes it goes before
// the host with the most work left, since a start it misses is lost to the run.
TEST(HostQueue, APacedHostTakesItsTurnWhenItComes) {
    THostQueue queue;
    Heard(queue, "big", 100, 50ms);
    Heard(queue, "paced", 101, 50ms);
    for (std::uint64_t t = 1; t <= 10; ++t)
        queue.Add(t, On("big"), 0);
    for (std::uint64_t t = 11; t <= 13; ++t)
        queue.Add(t, On("paced"), 0);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{1, 2, 11, 12}));
    // One start let through before it: a start every 1.15 s from now on.
    ASSERT_EQ(queue.Ended(11, Busy(1s), T0), THostQueue::TAfter::CheckAgain);
    queue.Add(14, On("paced"), 0, true);
    queue.Ended(12, Answered, T0);
    queue.Release(1);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{3}));
    queue.Release(2);
    queue.Release(3);
    EXPECT_EQ(StartAll(queue, T0 + 1150ms), (std::vector<std::uint64_t>{14, 4, 5}));
}

TEST(HostQueue, AHostThatHasNotAnsweredYetGetsOneCheckAtATime) {
    THostQueue queue;
    for (std::uint64_t t = 1; t <= 3; ++t)
        queue.Add(t, On("new"), 0);
    EXPECT_EQ(StartAll(queue, T0), std::vector<std::uint64_t>{1});
    queue.Ended(1, Answered, T0);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{2, 3}));
}

TEST(HostQueue, AnEndedCheckFreesItsHostForItsNextLink) {
    THostQueue queue;
    Warm(queue, {"a"});
    for (std::uint64_t t = 1; t <= 5; ++t)
        queue.Add(t, On("a"), 0);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(queue.RunningOn("a"), 2);
    EXPECT_EQ(queue.Ended(2, Answered, T0), THostQueue::TAfter::Keep);
    queue.Release(1);
    queue.Release(1); // once only
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{3, 4}));
    EXPECT_EQ(queue.Waiting(), 1u);
    EXPECT_FALSE(queue.NextWake(T0)); // held by its limit, not by time
}

TEST(HostQueue, ALaterRunGoesFirstAndItsLinksKeepTheirOrder) {
    THostQueue queue(THostRules{.PerHost = 1});
    queue.Add(1, On("a"), 1);
    queue.Add(2, On("a"), 1);
    queue.Add(3, On("a"), 2);
    queue.Add(4, On("b"), 1);
    queue.Add(5, On("b"), 2);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{3, 5}));
    queue.Release(3);
    queue.Release(5);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{1, 4}));
}

TEST(HostQueue, ASilentHostIsTriedOnceMoreThenItsLinksAreSettled) {
    THostQueue queue;
    for (std::uint64_t t = 1; t <= 4; ++t)
        queue.Add(t, On("gone"), 0);
    queue.Add(5, On("gone", 8080), 0); // another port: another server, on the same host
    queue.Add(6, On("live"), 0);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{1, 6}));

    queue.Ended(1, Silent("http://gone/1"), T0);
    const auto second = queue.Next(T0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Ticket, 2u);
    EXPECT_TRUE(second->SecondTry);
    EXPECT_FALSE(queue.Next(T0)) << "one at a time while the host is in doubt";
    queue.Ended(2, Silent("http://gone/2"), T0);
    const auto settled = queue.TakeSettled();
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_EQ(settled[0].Ticket, 3u);
    EXPECT_EQ(settled[1].Ticket, 4u);
    for (const auto& s : settled) {
        EXPECT_EQ(s.FirstUrl, "http://gone/1");
        EXPECT_EQ(s.Kind, TReasonKind::rkConnectTimeout);
        EXPECT_EQ(s.Image, 2);
    }
    // A link of that host and port read later is settled at once; the other port and host
    // are not.
    queue.Add(7, On("gone"), 0);
    ASSERT_EQ(queue.TakeSettled().size(), 1u);
    queue.Add(8, On("live"), 0);
    EXPECT_TRUE(queue.TakeSettled().empty());
    EXPECT_EQ(StartAll(queue, T0), std::vector<std::uint64_t>{5});
    queue.Ended(6, Answered, T0);
    EXPECT_EQ(StartAll(queue, T0), std::vector<std::uint64_t>{8});
}

TEST(HostQueue, TheSecondTryHasTheShortConnectLimit) {
    THostQueue queue;
    for (std::uint64_t t = 1; t <= 3; ++t)
        queue.Add(t, On("slow"), 0);
    ASSERT_FALSE(queue.Next(T0)->SecondTry);
    queue.Release(1); // ended without a verdict: teaches nothing
    ASSERT_FALSE(queue.Next(T0)->SecondTry);
    queue.Ended(2, Silent("http://slow/2"), T0);
    const auto next = queue.Next(T0);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Ticket, 3u);
    EXPECT_TRUE(next->SecondTry);
    // It answered this time: the host is live, and never settled after.
    queue.Ended(3, Answered, T0);
    queue.Add(4, On("slow"), 0);
    queue.Add(5, On("slow"), 0);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{4, 5}));
    queue.Ended(4, Silent("http://slow/4"), T0);
    queue.Ended(5, Silent("http://slow/5"), T0);
    queue.Add(6, On("slow"), 0);
    EXPECT_TRUE(queue.TakeSettled().empty());
    EXPECT_EQ(queue.Waiting(), 1u);
}

TEST(HostQueue, ABusyHostIsPausedThenTakenOneAtATimeAtItsPace) {
    THostQueue queue;
    // The host answered five checks in the second before it asked for a pause.
    for (std::uint64_t t = 1; t <= 5; ++t) {
        queue.Add(t, On("busy"), 0);
        const auto at = T0 + std::chrono::milliseconds(100 * t);
        ASSERT_EQ(queue.Next(at)->Ticket, t);
        queue.Ended(t, Answered, at);
    }
    for (std::uint64_t t = 6; t <= 10; ++t)
        queue.Add(t, On("busy"), 0);
    queue.Add(11, On("calm"), 0);
    const auto now = T0 + 600ms;
    EXPECT_EQ(StartAll(queue, now), (std::vector<std::uint64_t>{6, 7, 11}));
    EXPECT_EQ(queue.Ended(6, Busy(3s), now), THostQueue::TAfter::CheckAgain);
    queue.Add(12, On("busy"), 0, /*Front=*/true); // link 6 again, at its host's head

    queue.Ended(7, Answered, now + 1s);
    EXPECT_FALSE(queue.Next(now + 2s)) << "paused for the wait it asked for";
    EXPECT_EQ(queue.NextWake(now + 2s), std::optional(now + 3s));
    const auto start = queue.Next(now + 3s);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->Ticket, 12u);
    queue.Ended(12, Answered, now + 3s + 10ms);
    // One at a time, no faster than the five a second it took (with room to spare).
    EXPECT_FALSE(queue.Next(now + 3s + 200ms));
    EXPECT_EQ(queue.NextWake(now + 3s), std::optional(now + 3s + 230ms));
    EXPECT_EQ(queue.Next(now + 3s + 230ms)->Ticket, 8u);
    EXPECT_FALSE(queue.Next(now + 3s + 600ms)) << "its check still runs";
}

// The pace is the one the host took before the check it turned away: checks that had started
// then count, whether they had ended or not.
TEST(HostQueue, ThePaceCountsTheChecksStillRunning) {
    THostQueue queue(THostRules{.PerHost = 3, .OneUntilAnswered = false});
    for (std::uint64_t t = 1; t <= 3; ++t)
        queue.Add(t, On("busy"), 0);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{1, 2, 3}));
    ASSERT_EQ(queue.Ended(3, Busy(0s), T0 + 10ms), THostQueue::TAfter::CheckAgain);
    queue.Ended(1, Answered, T0 + 20ms);
    queue.Ended(2, Answered, T0 + 20ms);
    queue.Add(4, On("busy"), 0, true);
    // Two let through in the second before it: one start every 0.575 s, with room to spare.
    EXPECT_EQ(queue.NextWake(T0 + 20ms), std::optional(T0 + 575ms));
}

TEST(HostQueue, BusyAnswersAreBoundedInWaitAndInRechecks) {
    THostRules rules;
    rules.BusyRechecks = 2;
    THostQueue queue(rules);
    queue.Add(1, On("busy"), 0);
    queue.Next(T0);
    // A wait far beyond the longest (Retry-After: 999999) is cut to it.
    EXPECT_EQ(queue.Ended(1, Busy(999999s, 0), T0), THostQueue::TAfter::CheckAgain);
    queue.Add(2, On("busy"), 0, true);
    EXPECT_EQ(queue.NextWake(T0), std::optional(T0 + rules.MaxBusyWait));
    ASSERT_TRUE(queue.Next(T0 + rules.MaxBusyWait));
    EXPECT_EQ(queue.Ended(2, Busy(0s, 1), T0 + rules.MaxBusyWait), THostQueue::TAfter::CheckAgain);
    queue.Add(3, On("busy"), 0, true);
    const auto later = T0 + 5 * rules.MaxBusyWait;
    ASSERT_TRUE(queue.Next(later));
    // Asked for a pause once more than it may be: that answer stands, and the host that
    // refuses whatever the pace gets one answer per link, with no more pauses.
    EXPECT_EQ(queue.Ended(3, Busy(0s, 2), later), THostQueue::TAfter::Keep);
    queue.Add(4, On("busy"), 0);
    queue.Add(5, On("busy"), 0);
    EXPECT_EQ(StartAll(queue, later), (std::vector<std::uint64_t>{4, 5}));
    EXPECT_EQ(queue.Ended(4, Busy(10s, 0), later), THostQueue::TAfter::Keep);
}

TEST(HostQueue, AfterAStopOnlyTheFirstWaitingLinkStays) {
    THostQueue queue(THostRules{.PerHost = 1});
    queue.Add(1, On("a"), 0);
    queue.Add(2, On("a"), 0);
    queue.Add(3, On("b"), 0);
    queue.Add(4, On("b"), 0);
    EXPECT_EQ(StartAll(queue, T0), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(queue.DropAllButFirst(), std::vector<std::uint64_t>{4});
    queue.Release(1);
    EXPECT_EQ(StartAll(queue, T0), std::vector<std::uint64_t>{2});
    EXPECT_TRUE(queue.DropAll().empty());
}
