#include "browsers/ImportRules.h"

#include "datafiles/Utf8Escape.h"
#include "favorites/BrowserAddress.h"
#include "favorites/NodePaths.h"

std::string ImportedAddress(std::string_view Address) {
    return AddressAsBrowsersRead(Utf8Unescaped(Address));
}

std::optional<TPassOverReason> PassOverReasonOf(std::string_view Address) {
    static_assert(static_cast<int>(TPassOverReason::ControlCharacter) ==
                  static_cast<int>(TAddressRefusal::ControlCharacter));
    if (const std::optional<TAddressRefusal> refusal = AddressRefusal(Address))
        return static_cast<TPassOverReason>(*refusal);
    // Written whole, it would be read back cut, and the cut address checked and exported as if
    // it were the bookmark.
    if (Address.size() > kMaxShortcutAddress)
        return TPassOverReason::TooLong;
    return std::nullopt;
}
