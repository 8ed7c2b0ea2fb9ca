/*
 * Passes each input to the exclusions round-trip check, where failure aborts.
 */
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    fuzzcheck::ExclusionsFile(Data, Size);
    return 0;
}
