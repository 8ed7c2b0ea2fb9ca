#include "core/CheckResults.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using mosswick::test::TempFolder;

namespace {

using TEntryList = std::vector<std::pair<std::string, std::int32_t>>;

TEntryList EntriesOf(const TCheckResults& Results) {
    return {Results.begin(), Results.end()};
}

} // namespace

TEST(CheckResults, RecordReplacesAndLookUpFinds) {
    TCheckResults results;
    results.Record("\\News\\Daily.url", 2);
    results.Record("\\News\\Daily.url", 1); // tested again, now working
    EXPECT_EQ(results.Count(), 1);
    EXPECT_EQ(results.LookUp("\\News\\Daily.url"), 1);
    EXPECT_EQ(results.LookUp("\\News\\Weekly.url"), std::nullopt);
}

TEST(CheckResults, KeysIgnoreLetterCase) {
    const struct {
        std::string A, B;
        bool Same;
    } cases[] = {
        {"\\News\\Daily.url", "\\news\\DAILY.URL", true},
        {"\\Caf\xC3\xA9.url", "\\CAF\xC3\x89.URL", true},                           // é É
        {"\\\xC5\xA0\xC5\x92\xC5\xBD.url", "\\\xC5\xA1\xC5\x93\xC5\xBE.url", true}, // Š Œ Ž
        {"\\\xC5\xB8.url", "\\\xC3\xBF.url", true},                                 // Ÿ ÿ
        {"\\\xC3\x97.url", "\\\xC3\xB7.url", false}, // × ÷ are no letters
        {"\\a.url", "\\b.url", false},
        {"\\a.url", "\\a.url ", false},
        {"\\[.url", "\\{.url", false},
        {"\\\xC3.url", "\\\xE3.url", false}, // stray bytes compare as they are
    };
    for (const auto& c : cases) {
        TCheckResults results;
        results.Record(c.A, 1);
        results.Record(c.B, 2);
        EXPECT_EQ(results.Count(), c.Same ? 1 : 2) << c.A << " " << c.B;
        EXPECT_EQ(results.LookUp(c.B), 2);
        EXPECT_EQ(results.LookUp(c.A), c.Same ? 2 : 1);
    }
}

TEST(CheckResults, OrderIsConsistentForAnyBytes) {
    // Sorting random keys and finding each again, also in upper case, proves the order is a
    // strict weak order over arbitrary bytes that ignores case, for short keys and for long
    // ones that share their beginning.
    std::mt19937 random(7);
    const std::string alphabet = "aAbB\\.\xC3\xA9\x89\xC5\xB8\xBF\x80";
    std::vector<std::string> keys;
    for (int i = 0; i < 4000; ++i) {
        std::string key = i % 2 ? "\\Some Folder\\Sub Folder\\" : "";
        for (int n = static_cast<int>(random() % 12); n > 0; --n)
            key += alphabet[random() % alphabet.size()];
        keys.push_back(key);
    }
    TCheckResults results;
    for (std::size_t i = 0; i < keys.size(); ++i)
        results.Add(keys[i], static_cast<std::int32_t>(i));
    const TCheckKeyLess less;
    EXPECT_TRUE(std::is_sorted(results.begin(), results.end(), [&](const auto& x, const auto& y) {
        return less(x.first, y.first);
    }));
    for (const auto& key : keys) {
        std::string upper = key;
        for (char& c : upper)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        EXPECT_EQ(results.LookUp(upper), results.LookUp(key)) << key;
        EXPECT_TRUE(results.LookUp(key).has_value()) << key;
    }
    std::sort(keys.begin(), keys.end(), less);
    for (std::size_t i = 1; i < keys.size(); ++i)
        EXPECT_FALSE(less(keys[i], keys[i - 1]));
}

TEST(CheckResults, AddKeepsTheFirstValue) {
    TCheckResults results;
    EXPECT_TRUE(results.Add("\\A.url", 2));
    EXPECT_FALSE(results.Add("\\a.URL", 1));
    EXPECT_EQ(EntriesOf(results), (TEntryList{{"\\A.url", 2}}));
}

TEST(CheckResults, ChangeKeyAndRemove) {
    TCheckResults results;
    results.Record("\\Old.url", 2);
    results.Record("\\Stale.url", 3);
    results.Record("\\Keep.url", 1);

    results.ChangeKey("\\old.url", "\\Folder\\New.url");
    EXPECT_EQ(results.LookUp("\\Old.url"), std::nullopt);
    EXPECT_EQ(results.LookUp("\\Folder\\New.url"), 2);

    // A file moved onto a path whose result was left over takes that path's entry.
    results.ChangeKey("\\Folder\\New.url", "\\Stale.url");
    EXPECT_EQ(results.LookUp("\\Stale.url"), 2);
    EXPECT_EQ(results.Count(), 2);

    // Renaming to another letter case keeps the new spelling.
    results.ChangeKey("\\Keep.url", "\\KEEP.url");
    EXPECT_EQ(EntriesOf(results), (TEntryList{{"\\KEEP.url", 1}, {"\\Stale.url", 2}}));

    results.ChangeKey("\\Absent.url", "\\Other.url");
    results.Remove("\\Absent.url");
    results.Remove("\\stale.URL");
    EXPECT_EQ(EntriesOf(results), (TEntryList{{"\\KEEP.url", 1}}));
}

TEST(CheckResults, FindsEveryKeyThroughAnyMixOfChanges) {
    // A long random run of every change, checked against a plain map of the same order after
    // each step: every key, in its own and in another letter case, is found with its value,
    // and a copy or a moved-to object finds the same. Few distinct keys make the changes meet
    // the same entries again and again, also ones that collide.
    std::mt19937 random(11);
    const std::string letters = "aB\\\xC3\xA9\xC3\x89\xC5\xB8\xC3\xBF.";
    auto randomKey = [&] {
        std::string key = random() % 2 ? "\\Folder with a long name\\" : "\\";
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
            key += letters[random() % letters.size()];
        return key;
    };
    auto otherCase = [](std::string Key) {
        for (char& c : Key)
            c = (c >= 'a' && c <= 'z')   ? static_cast<char>(c - 32)
                : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32)
                                         : c;
        return Key;
    };
    TCheckResults results;
    TCheckResults::TEntries model;
    for (int step = 0; step < 3000; ++step) {
        const std::string key = randomKey();
        const auto value = static_cast<std::int32_t>(random() % 4);
        switch (random() % 8) {
        case 0:
        case 1:
            results.Record(key, value);
            model.insert_or_assign(key, value);
            break;
        case 2:
            EXPECT_EQ(results.Add(key, value), model.emplace(key, value).second);
            break;
        case 3: {
            const std::string to = randomKey();
            results.ChangeKey(key, to);
            if (const auto it = model.find(key); it != model.end()) {
                const std::int32_t moved = it->second;
                model.erase(it);
                model.insert_or_assign(to, moved);
            }
            break;
        }
        case 4:
            results.Remove(key);
            model.erase(key);
            break;
        case 5:
            if (step % 50 == 0) {
                results.RemoveIf([&](const std::string& k) { return k.size() % 3 == 0; });
                std::erase_if(model, [](const auto& e) { return e.first.size() % 3 == 0; });
            }
            break;
        case 6:
            if (step % 500 == 0) {
                results.Clear();
                model.clear();
            }
            break;
        default: {
            TCheckResults copy = results;
            results = TCheckResults(); // the copy must not lean on the original
            TCheckResults moved = std::move(copy);
            results = moved;
            break;
        }
        }
        ASSERT_EQ(results.Entries(), model) << "step " << step;
        for (const auto& [k, v] : model) {
            ASSERT_EQ(results.LookUp(k), v) << k;
            ASSERT_EQ(results.LookUp(otherCase(k)), v) << k;
        }
        const std::string absent = randomKey() + "-";
        ASSERT_EQ(results.LookUp(absent).has_value(), model.count(absent) != 0);
    }
}
