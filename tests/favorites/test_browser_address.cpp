// The parts of an address the import, the duplicate finder and the moved-address rules read
// alike: its authority, and the server's name in it.
#include "favorites/BrowserAddress.h"

#include <gtest/gtest.h>
#include <string_view>

TEST(BrowserAddress, AuthorityAndServerOfAnAddress) {
    const struct {
        std::string_view Address;
        std::string_view Authority;
        std::string_view HostAndPort;
    } cases[] = {
        {"http://example.com/x", "example.com", "example.com"},
        {"https://user:secret@example.com:8443/a?b#c", "user:secret@example.com:8443",
         "example.com:8443"},
        {"http://a@b@example.com", "a@b@example.com", "example.com"},
        {"http://example.com?q=@x", "example.com", "example.com"},
        {"http://example.com#@x", "example.com", "example.com"},
        // Browsers take a backslash for a slash: what follows it is the path.
        {"http://example.com\\@evil.example/", "example.com", "example.com"},
        {"http://[::1]:8080/", "[::1]:8080", "[::1]:8080"},
        {"mailto:someone@example.org", "", ""},
        {"", "", ""},
        {"http://", "", ""},
    };
    for (const auto& sample : cases) {
        EXPECT_EQ(AuthorityOf(sample.Address), sample.Authority) << sample.Address;
        EXPECT_EQ(HostAndPortOf(sample.Address), sample.HostAndPort) << sample.Address;
    }
}
