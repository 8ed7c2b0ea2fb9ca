// The order of a folder's listing: names compared by their upper-cased characters, then by code
// point, ties broken by the bytes; any bytes at all, UTF-8 or not.
#include "platform/ListingOrder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks ListsBefore on single pairs of names and SortForListing on a whole folder. Each row of
// the table holds a pair in its right order and the rule that decides it, and the pair test asks
// for the answer both ways round. The sort test mixes the same rules in one list and compares the
// result with a sequence written out by hand.
struct TOrderCase {
    const char* First;
    const char* Second;
    const char* Why;
};

// In each case First is listed before Second, and not the other way round.
const TOrderCase kOrderCases[] = {
    {"apple", "Banana", "letter case is not looked at"},
    {"Apple", "banana", "letter case is not looked at"},
    {"aB", "a_", "letters are upper-cased, so '_' comes after them"},
    {"README", "Readme", "names equal but for case: by their bytes"},
    {"Äpfel", "äpfel", "accented letters equal but for case: by their bytes"},
    {"ärger", "Ärmel", "accented letters are upper-cased before comparing"},
    {"Zebra", "Äpfel", "accented letters come after the ASCII ones, by code point"},
    {"Éclair", "ß", "ß has no one-character capital and stays as it is"},
    {"Ω", "ω", "Greek is upper-cased too"},
    {"10", "9", "digits by code point, not by number"},
    {"Links", "Links 2", "a name before the longer names it begins"},
    {"𐐀", "𐐨", "characters beyond the first plane are upper-cased too"},
    {"\uFFFD", "𝔞", "by code point, not by UTF-16 unit"},
    {"a", "\xff", "a byte that is no character compares as U+FFFD"},
    {"\xc3\xa4", "\xc3", "a character cut short is U+FFFD"},
    {"\xfe", "\xff", "bytes that are no characters still have an order"},
    {"\uFFFD", "\xff", "U+FFFD itself and a bad byte: by their bytes"},
    {"\xc0\x80", "\xc0\x81", "overlong forms are no characters"},
    {"\xed\xa0\x80", "\xed\xa0\x81", "surrogates are no characters"},
    {"\xf4\x90\x80\x80", "\xf4\x8f\xbf\xbf", "beyond U+10FFFF each byte is U+FFFD"},
    {"a\x01", "a!", "a control byte by its code point"},
};

TEST(ListingOrder, ComparesNamesWithoutCaseThenByBytes) {
    for (const TOrderCase& order : kOrderCases) {
        SCOPED_TRACE(order.Why);
        // For "aB" and "a_", 'B' is 0x42 and '_' is 0x5F, so the first comes earlier; lower-cased,
        // 'b' would be 0x62 and turn the pair round.
        EXPECT_TRUE(ListsBefore(order.First, order.Second)) << order.First << " | " << order.Second;
        EXPECT_FALSE(ListsBefore(order.Second, order.First));
        // No name comes before itself: the standard sorting algorithms need a strict order.
        EXPECT_FALSE(ListsBefore(order.First, order.First));
    }
}

TEST(ListingOrder, SortsAFolderOfOddNamesIntoOneOrder) {
    // The names "\xc3", "\xef\xbf\xbd" and "\xff" all compare as one U+FFFD, so their bytes
    // decide. "\xfe\xff" counts as two such characters and comes after them, as a longer name
    // does, although 0xfe is less than 0xff.
    const std::vector<std::string> expected = {
        "10 Links", "123.url", "2 Links", "apple.url", "Banana", "README.url", "Readme.url",
        "zulu.url", "_under", "ähnlich.url", "Äpfel", "Éclair dir", "Ösen", "über", "ß.url",
        "Ω omega", "\xc3", "\xef\xbf\xbd", "\xff", "\xfe\xff",
    };
    // Any starting order gives the same result.
    for (int rotation = 0; rotation < 3; ++rotation) {
        // The reversed list is rotated by 0, 7 and 14 places, which stays within its 20 names.
        std::vector<std::string> names(expected.rbegin(), expected.rend());
        std::rotate(names.begin(), names.begin() + rotation * 7, names.end());
        // The function gives the name to sort an element by; here the elements are the names
        // themselves.
        SortForListing(names, [](const std::string& Name) -> const std::string& { return Name; });
        EXPECT_EQ(names, expected);
    }
}

} // namespace
