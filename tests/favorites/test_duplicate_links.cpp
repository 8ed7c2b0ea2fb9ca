// Bookmarks that lead to the same page: the comparison's normal form, and which links count as
// repeats of which.
#include "favorites/DuplicateLinks.h"

#include <gtest/gtest.h>

namespace {

TEST(DuplicateLinks, NormalForm) {
    const struct {
        const char* address;
        const char* normal;
    } cases[] = {
        {"HTTP://Example.ORG/Path", "http://example.org/Path"}, // the path keeps its case
        {"http://example.org", "http://example.org/"},
        {"http://example.org?q=1", "http://example.org/?q=1"},
        {"http://example.org:80/a", "http://example.org/a"},
        {"https://example.org:443/a", "https://example.org/a"},
        {"ftp://example.org:21/pub", "ftp://example.org/pub"},
        {"http://example.org:443/a", "http://example.org:443/a"}, // not http's own port
        {"https://example.org:8443/a", "https://example.org:8443/a"},
        {"http://example.org/a#part", "http://example.org/a"},
        {"http://example.org#top", "http://example.org/"},
        {"http://User:Pw@Example.org:80/", "http://User:Pw@example.org/"},
        {"http://[2001:DB8::1]:80/", "http://[2001:db8::1]/"},
        {"http://[2001:db8::1]/", "http://[2001:db8::1]/"},
        {"http://example.org/a?b=C#d", "http://example.org/a?b=C"},
        {"mailto:Someone@Example.org#x", "mailto:Someone@Example.org"},
        {"file:///home/me/Doc.html", "file:///home/me/Doc.html"},
        {"not an address", "not an address"},
        {"1http://x", "1http://x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizedAddress(c.address), c.normal) << c.address;
}

TEST(DuplicateLinks, LaterRepeatsPointAtTheFirst) {
    const std::vector<std::string> addresses = {
        "http://example.org/",      // 0
        "https://example.org/",     // 1: another scheme, another page
        "HTTP://EXAMPLE.org:80",    // 2: repeats 0
        "",                         // 3: no address, never a repeat
        "",                         // 4
        "http://example.org/?a=1",  // 5: another query
        "http://example.org/#news", // 6: repeats 0
        "https://example.org",      // 7: repeats 1
    };
    const auto found = FindDuplicates(addresses);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Index, 2u);
    EXPECT_EQ(found[0].First, 0u);
    EXPECT_EQ(found[1].Index, 6u);
    EXPECT_EQ(found[1].First, 0u);
    EXPECT_EQ(found[2].Index, 7u);
    EXPECT_EQ(found[2].First, 1u);
}

} // namespace
