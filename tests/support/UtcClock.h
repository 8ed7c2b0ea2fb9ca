#pragma once

// A fixture for tests of the words that show a time: the process's time zone is UTC while each
// test runs, so that a day or an hour reads the same on every machine, and the zone it had comes
// back afterwards.

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace mosswick::test {

class UtcClock : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* zone = std::getenv("TZ"))
            FZone = zone;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        if (FZone)
            ::setenv("TZ", FZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> FZone;
};

} // namespace mosswick::test
