#pragma once

// The inputs kept for a fuzz target (fuzz/regressions/<target>/ and fuzz/seeds/<target>/), for
// tests that give them to the reader the target fuzzes. Empty when MOSSWICK_SOURCE_DIR is unset.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace mosswick::test {

// Each input as its file name and bytes.
inline std::vector<std::pair<std::string, std::string>> FuzzInputs(const std::string& Target) {
    std::vector<std::pair<std::string, std::string>> inputs;
    const char* source = std::getenv("MOSSWICK_SOURCE_DIR");
    if (!source)
        return inputs;
    for (const char* kind : {"regressions", "seeds"}) {
        const std::filesystem::path folder = std::filesystem::path(source) / "fuzz" / kind / Target;
        if (!std::filesystem::is_directory(folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            inputs.emplace_back(entry.path().string(),
                                std::string{std::istreambuf_iterator<char>(in), {}});
        }
    }
    return inputs;
}

} // namespace mosswick::test
