/*
 * Hands each input to the tree round-trip check; partial loads count too.
 */
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    fuzzcheck::Snapshot(Data, Size);
    return 0;
}
