#pragma once

// How a fuzz check fails: it says which property broke and aborts, which the fuzzer and the
// replay test both report as a failure.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzcheck {

inline void Require(bool Condition, const char* What) {
    if (!Condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", What);
        std::abort();
    }
}

inline std::string AsString(const std::uint8_t* Data, std::size_t Size) {
    return Size ? std::string(reinterpret_cast<const char*>(Data), Size) : std::string();
}

} // namespace fuzzcheck
