#pragma once

// Bytes of the value stream for the tests of the data files: a byte string given number by
// number, and values written one by one with the place of each one's tag, so that a test can
// break every tag in turn.

#include "datafiles/ValueStream.h"
#include "platform/Stream.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace mosswick::test {

inline std::string Bytes(std::initializer_list<int> Values) {
    std::string s;
    for (const int v : Values)
        s += static_cast<char>(v);
    return s;
}

class TTaggedValues {
public:
    // The writer for the next value, whose tag lies where the bytes written so far end.
    TWriter& Next() {
        FWriter.FlushBuffer();
        FTags.push_back(FStream.Bytes().size());
        return FWriter;
    }
    // The bytes written, once for every value, with its tag made one that no reader knows.
    std::vector<std::string> WithEachTagBroken() {
        FWriter.FlushBuffer();
        std::vector<std::string> inputs;
        for (const std::size_t tag : FTags) {
            std::string input = FStream.Bytes();
            input[tag] = 0x07;
            inputs.push_back(std::move(input));
        }
        return inputs;
    }

private:
    TMemoryStream FStream;
    TWriter FWriter{FStream, 64};
    std::vector<std::size_t> FTags;
};

} // namespace mosswick::test
