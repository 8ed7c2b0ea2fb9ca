#pragma once

// How a long read or import says how far it has got, and learns that the user cancelled.

#include "platform/Errors.h"

#include <cstddef>
#include <functional>
#include <stop_token>

// The user cancelled; nothing was written. Not an error to show.
class EBookmarkCancelled : public Exception {
public:
    EBookmarkCancelled() : Exception("Cancelled") {}
};

enum class TBookmarkStage {
    Reading, // the file or store; Done and Total count bytes
    Parsing, // no measure: Total is 0
    Writing, // the import's folders and links; Done and Total count them
};

struct TBookmarkProgress {
    // Called from the thread doing the work, at most every few hundred items.
    std::function<void(TBookmarkStage Stage, std::size_t Done, std::size_t Total)> Report;
    std::stop_token Stop;

    void Tell(TBookmarkStage Stage, std::size_t Done, std::size_t Total) const {
        if (Report)
            Report(Stage, Done, Total);
    }
    void ThrowIfCancelled() const {
        if (Stop.stop_requested())
            throw EBookmarkCancelled();
    }
};
