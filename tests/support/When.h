#pragma once

// Runs an action once, from the event loop, as soon as a condition holds: the way a user's
// command arrives while a handler waits inside the event loop (the dispatcher's wait for a free
// worker, a modal box).

#include <QObject>
#include <QTimer>
#include <functional>

namespace mosswick::test {

class TWhen {
public:
    TWhen(std::function<bool()> Ready, std::function<void()> Action)
        : FReady(std::move(Ready)), FAction(std::move(Action)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (!FReady())
                return;
            FTimer.stop();
            FAction();
        });
        FTimer.start(1);
    }
    bool Done() const { return !FTimer.isActive(); }

private:
    std::function<bool()> FReady;
    std::function<void()> FAction;
    QTimer FTimer;
};

} // namespace mosswick::test
