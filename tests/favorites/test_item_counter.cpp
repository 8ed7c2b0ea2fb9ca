// Counting on a worker thread: the number reaches the main thread, a count begun again tells
// every caller still waiting the new number, and a count that would walk the whole disk is
// stopped when its counter goes.
#include "favorites/ItemCounter.h"
#include "favorites/TreeLoader.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <stop_token>
#include <vector>

namespace fs = std::filesystem;
using mosswick::test::PumpUntil;
using mosswick::test::TempFolder;

namespace {

class ItemCounter : public ::testing::Test {
protected:
    ItemCounter() {
        Disk.createFile("small/a.url");
        Disk.createFile("large/a.url");
        Disk.createFile("large/In/b.url");
        Disk.createFile("large/In/c.url");
    }
    TempFolder Disk;
    TItemCounter Counter;
    std::vector<int> Told;
    TItemCounter::TDone Tell() {
        return [this](int Count) { Told.push_back(Count); };
    }
};

TEST_F(ItemCounter, TheNumberComesOnTheMainThreadOrAtOnceWhenWaitedFor) {
    Counter.Start(Disk.pathOf("large"), Tell());
    EXPECT_TRUE(Told.empty()); // never inside Start
    ASSERT_TRUE(PumpUntil([&] { return !Counter.Running(); }));
    EXPECT_EQ(Told, std::vector<int>{3});

    Counter.Start(Disk.pathOf("small"), Tell());
    EXPECT_TRUE(Counter.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(Told, (std::vector<int>{3, 1}));
    // The queued hand-over that Wait overtook tells nobody again.
    QCoreApplication::processEvents();
    EXPECT_EQ(Told, (std::vector<int>{3, 1}));
}

TEST_F(ItemCounter, ACountBegunAgainTellsEveryoneWaitingTheNewNumber) {
    Counter.Start(Disk.pathOf("small"), Tell());
    Counter.Start(Disk.pathOf("large"), Tell());
    EXPECT_TRUE(Counter.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(Told, (std::vector<int>{3, 3}));
}

TEST_F(ItemCounter, ACounterThatGoesStopsItsCountAndTellsNobody) {
    fs::create_directory_symlink("/", Disk.pathOf("small/everything"));
    {
        TItemCounter counter;
        counter.Start(Disk.pathOf("small"), Tell());
        EXPECT_FALSE(counter.Wait(std::chrono::milliseconds(0)));
    } // the whole disk is not walked to the end here: the count is stopped
    QCoreApplication::processEvents();
    EXPECT_TRUE(Told.empty());

    // What stops it: a count told to stop counts nothing more, at once.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(CountItems(Disk.pathOf("large"), stop.get_token()), 0);
}

} // namespace
