// Replays every input kept for a fuzz target, its seeds and the inputs that once broke it, through
// the same checks the fuzzer makes (fuzz/FuzzChecks.h, fuzz/ReaderChecks.h), on every run. A
// broken check aborts the program. The targets are the fuzz/fuzz_*.cpp files themselves, so a new
// target without a row here fails the test until it has one.
#include "fuzz/FuzzChecks.h"
#include "fuzz/ReaderChecks.h"
#include "tests/support/FuzzInputs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using TCheck = void (*)(const std::uint8_t*, std::size_t);

const std::map<std::string, TCheck> kChecks = {
    {"fuzz_bookmark_file", fuzzcheck::BookmarkFile},
    {"fuzz_exclusions_file", fuzzcheck::ExclusionsFile},
    {"fuzz_history_file", fuzzcheck::HistoryFile},
    {"fuzz_ini_file", fuzzcheck::IniFile},
    {"fuzz_node_stream", fuzzcheck::NodeStream},
    {"fuzz_page_reading", fuzzcheck::PageReading},
    {"fuzz_reasons_file", fuzzcheck::ReasonsFile},
    {"fuzz_snapshot", fuzzcheck::Snapshot},
    {"fuzz_status_file", fuzzcheck::StatusFile},
    {"fuzz_value_stream", fuzzcheck::ValueStream},
};

// The fuzz targets the build makes: one per fuzz/fuzz_*.cpp.
std::vector<std::string> FuzzTargets(const std::filesystem::path& Source) {
    std::vector<std::string> targets;
    for (const auto& entry : std::filesystem::directory_iterator(Source / "fuzz")) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".cpp" && path.stem().string().starts_with("fuzz_"))
            targets.push_back(path.stem().string());
    }
    std::sort(targets.begin(), targets.end());
    return targets;
}

} // namespace

TEST(FuzzReplay, EveryTargetsInputsPassItsChecks) {
    const char* source = std::getenv("MOSSWICK_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "MOSSWICK_SOURCE_DIR names the source folder";
    const std::vector<std::string> targets = FuzzTargets(source);
    ASSERT_FALSE(targets.empty());
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const auto check = kChecks.find(target);
        ASSERT_NE(check, kChecks.end()) << "no row for the fuzz target " << target;
        const auto inputs = mosswick::test::FuzzInputs(target);
        EXPECT_FALSE(inputs.empty()) << "no seeds for " << target;
        for (const auto& [name, bytes] : inputs) {
            SCOPED_TRACE(name);
            check->second(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
        std::cout << target << ": " << inputs.size() << " inputs replayed\n";
    }
    EXPECT_EQ(kChecks.size(), targets.size()) << "a row for a target that is gone";
}
