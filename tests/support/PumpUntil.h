#pragma once

// Serves the main thread's events until Done holds or the time is up: the tests' way to wait
// for work that other threads hand to the main thread, with no fixed sleep.

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <chrono>
#include <functional>

namespace mosswick::test {

inline bool PumpUntil(const std::function<bool()>& Done,
                      std::chrono::milliseconds Limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(2);
    }
    return true;
}

} // namespace mosswick::test
