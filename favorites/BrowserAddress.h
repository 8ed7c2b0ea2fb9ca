#pragma once

// Addresses as browsers read them. A browser strips C0 control characters and blanks from both
// ends of an address and drops every tab and line break inside it before it looks for a scheme,
// so "\x01javascript:..." and "java\tscript:..." are programs to it, not pages. Every rule that
// decides what an outside address is (the import, writing a moved address into a shortcut)
// first reads it the same way, and then refuses what no shortcut should hold.

#include <optional>
#include <string>
#include <string_view>

// Address with C0 control characters (below 0x20) and blanks stripped from both ends, and every
// tab, LF and CR removed wherever it stands.
std::string AddressAsBrowsersRead(std::string_view Address);

// The scheme an address starts with ("file" for "file:///x"), lower-cased; empty when it does
// not start with one.
std::string LeadingScheme(std::string_view Address);

// Address with the scheme it starts with in lower case ("HTTP://Example.org/" gives
// "http://Example.org/"), the rest as it is; Address itself when it starts with none. A scheme's
// letter case means nothing (RFC 3986), so an address is checked in this form.
std::string WithLowerCaseScheme(std::string_view Address);

// The authority of an address with "://" ("user:secret@host:8080" of
// "http://user:secret@host:8080/x"): what follows "://" up to the first "/", "?", "#" or "\"
// (which browsers take for a slash); empty without "://".
std::string_view AuthorityOf(std::string_view Address);

// The authority less the user information before its last "@" ("host:8080"): the name of the
// server the address leads to.
std::string_view HostAndPortOf(std::string_view Address);

// Why an address (as browsers read it) is kept out of a shortcut file.
enum class TAddressRefusal {
    JavaScript,       // "javascript:", a bookmarklet: a program, not a page
    Place,            // "place:", a query of Firefox's own
    Data,             // "data:", the page held in the address itself
    Empty,            // no address at all
    ControlCharacter, // a control byte (below 0x20, or 0x7F) left inside it: NUL, vertical tab,
                      // form feed and the like have no place in a line of a shortcut file
};

// The refusal of an address already read as browsers read it (AddressAsBrowsersRead); nothing
// when it may be kept.
std::optional<TAddressRefusal> AddressRefusal(std::string_view Address);
