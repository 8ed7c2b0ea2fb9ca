#pragma once

// Which bookmarks an import writes as shortcut files, and with what address: the address rules
// of favorites/BrowserAddress.h, as a bookmark file's bytes give the address.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Why a bookmark gets no shortcut file: the refusals of favorites/BrowserAddress.h, in their
// order, and an address longer than a shortcut file gives back.
enum class TPassOverReason {
    JavaScript,       // "javascript:", a bookmarklet: a program, not a page
    Place,            // "place:", a query of Firefox's own
    Data,             // "data:", the page held in the address itself
    Empty,            // no address at all
    ControlCharacter, // a control byte inside it (NUL, vertical tab, ...)
    TooLong,          // longer than the 2,047 characters a shortcut file gives back
};
inline constexpr std::size_t PassOverReasonCount =
    static_cast<std::size_t>(TPassOverReason::TooLong) + 1;

// The address of a bookmark as it is written into its shortcut file: read as browsers read it
// (favorites/BrowserAddress.h), with bytes the export could not write as UTF-8 brought back.
std::string ImportedAddress(std::string_view Address);

// The reason a link with Address (as ImportedAddress gives it) is passed over; nothing for a
// link that is imported.
std::optional<TPassOverReason> PassOverReasonOf(std::string_view Address);
