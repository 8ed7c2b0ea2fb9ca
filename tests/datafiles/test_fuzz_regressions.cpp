// Replays every input that a fuzzer once found troublesome, and the seeds, through the same
// checks the fuzz targets make (fuzz/FuzzChecks.h). A broken check aborts the program.
#include "fuzz/FuzzChecks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace {

void Replay(const std::string& Target,
            const std::function<void(const std::uint8_t*, std::size_t)>& Check) {
    const char* source = std::getenv("MOSSWICK_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "MOSSWICK_SOURCE_DIR is not set";
    int replayed = 0;
    for (const char* kind : {"regressions", "seeds"}) {
        const std::filesystem::path folder = std::filesystem::path(source) / "fuzz" / kind / Target;
        if (!std::filesystem::is_directory(folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            SCOPED_TRACE(entry.path().string());
            Check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no inputs for " << Target;
}

} // namespace

TEST(FuzzRegressions, ValueStream) {
    Replay("fuzz_value_stream", fuzzcheck::ValueStream);
}
TEST(FuzzRegressions, StatusFile) {
    Replay("fuzz_status_file", fuzzcheck::StatusFile);
}
TEST(FuzzRegressions, Snapshot) {
    Replay("fuzz_snapshot", fuzzcheck::Snapshot);
}
TEST(FuzzRegressions, IniFile) {
    Replay("fuzz_ini_file", fuzzcheck::IniFile);
}
TEST(FuzzRegressions, ReasonsFile) {
    Replay("fuzz_reasons_file", fuzzcheck::ReasonsFile);
}
TEST(FuzzRegressions, HistoryFile) {
    Replay("fuzz_history_file", fuzzcheck::HistoryFile);
}
TEST(FuzzRegressions, ExclusionsFile) {
    Replay("fuzz_exclusions_file", fuzzcheck::ExclusionsFile);
}
