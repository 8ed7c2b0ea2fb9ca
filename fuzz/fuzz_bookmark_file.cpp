/*
 * Runs the bookmark check on each libFuzzer input; a rejected file returns normally.
 */
#include "fuzz/ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    fuzzcheck::BookmarkFile(Data, Size);
    return 0;
}
