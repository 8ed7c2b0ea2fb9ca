#pragma once

// The times the program keeps are seconds since 1970 (UTC). A file of ours may hold any number
// in their place; only those from 1970 to the end of year 9999 are taken as times, so that no
// date arithmetic on them can overflow and every year shows in at most four digits.

#include <cstdint>

inline constexpr std::int64_t kLatestTime = 253402300799; // 9999-12-31 23:59:59 UTC

constexpr bool IsTimeInRange(std::int64_t SecondsSince1970) {
    return SecondsSince1970 >= 0 && SecondsSince1970 <= kLatestTime;
}
