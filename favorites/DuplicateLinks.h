#pragma once

// Finding bookmarks that lead to the same page: addresses are compared after the changes that
// never change the page they name (scheme and host in lower case, the scheme's default port
// dropped, an empty path taken as "/", the fragment dropped). The scheme itself and the query
// stay as they are: http and https, or two queries, may well be different pages.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The address as the duplicate search compares it. Text that is not of the form
// "scheme://authority..." only loses its fragment.
std::string NormalizedAddress(std::string_view Address);

struct TDuplicate {
    std::size_t Index; // the later address
    std::size_t First; // the earliest one it repeats
};

// Every address that repeats an earlier one, in the order given; empty addresses never count.
std::vector<TDuplicate> FindDuplicates(const std::vector<std::string>& Addresses);
