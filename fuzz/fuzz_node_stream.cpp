// The node stream reader on arbitrary bytes. It must read them or fail with "Stream read
// error", never crash, hang or allocate without bound; and whatever it read, whole or up to
// the fault, must write out and read back to the very same bytes. The first ten bytes also
// go through both readings of an order key, which must agree on every number.
#include "treeview/MSTreeNode.h"
#include "treeview/MSTreeNodeStream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace {

std::string Written(const TMSTreeNodes& Items) {
    std::ostringstream out(std::ios_base::binary);
    Items.WriteData(out);
    return out.str();
}

void CheckKeyConversions(const std::uint8_t* Data) {
    TExtended80 bytes;
    std::memcpy(bytes.data(), Data, bytes.size());
    const long double direct = ExtendedFromBytes(bytes);
    const long double portable = PortableExtendedFromBytes(bytes);
    // Encodings the x87 unit refuses compare unordered, like the NaN the conversion makes.
    const bool number = direct == direct;
    if (number != (portable == portable))
        __builtin_trap();
    if (!number)
        return;
    if (direct != portable || std::signbit(direct) != std::signbit(portable))
        __builtin_trap();
    if (PortableExtendedToBytes(portable) != ExtendedToBytes(portable))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size >= 10)
        CheckKeyConversions(Data);
    std::istringstream in(std::string(reinterpret_cast<const char*>(Data), Size),
                          std::ios_base::binary);
    TMSTreeNodes items;
    try {
        items.ReadData(in);
    } catch (const EReadError&) {
        // The nodes read before the fault stay; they are checked below like a whole tree.
    }
    const std::string once = Written(items);
    std::istringstream again(once, std::ios_base::binary);
    TMSTreeNodes copy;
    copy.ReadData(again); // our own writer's output: any error here is a finding
    if (Written(copy) != once)
        __builtin_trap();
    return 0;
}
