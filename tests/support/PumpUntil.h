#pragma once

// The tests' one way to wait: until a condition holds or the time is up, never a fixed sleep.
// PumpUntil serves the main thread's events meanwhile, for work that other threads hand to the
// main thread; a test that must keep the main thread from serving them holds PumpEvents off.

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <chrono>
#include <functional>

namespace mosswick::test {

enum class TServing { PumpEvents, HoldEvents };

inline bool PumpUntil(const std::function<bool()>& Done,
                      std::chrono::milliseconds Limit = std::chrono::seconds(20),
                      TServing Serving = TServing::PumpEvents) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (Serving == TServing::PumpEvents) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(2);
        } else {
            QTest::qSleep(1);
        }
    }
    return true;
}

} // namespace mosswick::test
