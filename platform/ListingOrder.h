#pragma once

// The order in which a folder's entries are listed. The file system the program was made for
// keeps each folder's index sorted by names compared without case, so its users always saw an
// alphabetical tree, folders and files mixed; Linux file systems hand entries out in hash
// order, which changes from folder to folder. Listings are sorted here the same way: names
// compared by their characters upper-cased (Unicode's simple mapping, one character to one),
// then by code point; names that still tie are ordered by their bytes, so no two names ever
// compare equal and the order never depends on the file system.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

// Name as the listing compares it: its characters upper-cased, as code points. Names are UTF-8;
// a byte that does not begin a well-formed character stands for U+FFFD on its own.
std::u32string ListingKey(std::string_view Name);

// True when A is listed before B.
bool ListsBefore(std::string_view A, std::string_view B);

// Sorts Items into listing order by the name NameOf gives each (a string or string_view). Each
// name's key is made once, so a large folder costs n keys and n log n cheap comparisons.
template <class TItem, class TNameOf>
void SortForListing(std::vector<TItem>& Items, TNameOf&& NameOf) {
    if (Items.size() < 2)
        return;
    std::vector<std::u32string> keys;
    keys.reserve(Items.size());
    for (const TItem& item : Items)
        keys.push_back(ListingKey(NameOf(item)));
    std::vector<std::size_t> order(Items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t A, std::size_t B) {
        if (keys[A] != keys[B])
            return keys[A] < keys[B];
        return std::string_view(NameOf(Items[A])) < std::string_view(NameOf(Items[B]));
    });
    std::vector<TItem> sorted;
    sorted.reserve(Items.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(Items[index]));
    Items = std::move(sorted);
}
