#include "favorites/BrowserAddress.h"

#include "favorites/NodePaths.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsStrippedAtEnds(char C) {
    return static_cast<unsigned char>(C) <= 0x20;
}

bool IsRemovedInside(char C) {
    return C == '\t' || C == '\n' || C == '\r';
}

bool IsAsciiLetter(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

} // namespace

std::string AddressAsBrowsersRead(std::string_view Address) {
    while (!Address.empty() && IsStrippedAtEnds(Address.front()))
        Address.remove_prefix(1);
    while (!Address.empty() && IsStrippedAtEnds(Address.back()))
        Address.remove_suffix(1);
    std::string read;
    read.reserve(Address.size());
    std::copy_if(Address.begin(), Address.end(), std::back_inserter(read),
                 [](char C) { return !IsRemovedInside(C); });
    return read;
}

std::string LeadingScheme(std::string_view Address) {
    const auto colon = Address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (const char c : Address.substr(0, colon)) {
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return {};
        scheme.push_back(AsciiLower(c));
    }
    return IsAsciiLetter(scheme.front()) ? scheme : std::string();
}

std::string WithLowerCaseScheme(std::string_view Address) {
    const std::string scheme = LeadingScheme(Address);
    return scheme + std::string(Address.substr(scheme.size()));
}

std::string_view AuthorityOf(std::string_view Address) {
    const std::size_t start = Address.find("://");
    if (start == std::string_view::npos)
        return {};
    const std::string_view rest = Address.substr(start + 3);
    return rest.substr(0, rest.find_first_of("/?#\\"));
}

std::string_view HostAndPortOf(std::string_view Address) {
    std::string_view authority = AuthorityOf(Address);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    return authority;
}

std::optional<TAddressRefusal> AddressRefusal(std::string_view Address) {
    if (Address.empty())
        return TAddressRefusal::Empty;
    const std::string scheme = LeadingScheme(Address);
    if (scheme == "javascript")
        return TAddressRefusal::JavaScript;
    if (scheme == "place")
        return TAddressRefusal::Place;
    if (scheme == "data")
        return TAddressRefusal::Data;
    if (HoldsControlCharacter(Address))
        return TAddressRefusal::ControlCharacter;
    return std::nullopt;
}
