#pragma once

// Failures a test brings about or looks for: the message of the error an action raises, and a
// disk that fills up.

#include "platform/Errors.h"

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace mosswick::test {

// The message of the exception of type E that Action throws, or "(none)".
template <class E = EReadError> std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const E& error) {
        return error.what();
    }
    return "(none)";
}

// Lets writes beyond Limit bytes of a file fail as on a full disk, for as long as it lives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Limit) {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = Limit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

} // namespace mosswick::test
