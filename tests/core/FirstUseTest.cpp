#include "internal/FirstUse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using di::detail::FirstUse;

TEST(FirstUse, RacingThreadsRunTheWorkOnceAndAllSeeItsResult) {
    FirstUse once;
    std::atomic<int> runs{0};
    int value = 0; // written by the work, read by every thread after Run
    std::atomic<int> wrongReads{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            once.Run([&] {
                ++runs;
                value = 42;
                return true;
            });
            if (value != 42)
                ++wrongReads;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_TRUE(once.Done());
}

TEST(FirstUse, UnfinishedOrThrowingWorkIsTriedAgain) {
    FirstUse once;
    int runs = 0;
    once.Run([&] {
        ++runs;
        return false;
    });
    EXPECT_FALSE(once.Done());
    EXPECT_THROW(once.Run([&]() -> bool {
        ++runs;
        throw std::runtime_error("failed");
    }),
                 std::runtime_error);
    EXPECT_FALSE(once.Done());
    once.Run([&] {
        ++runs;
        return true;
    });
    once.Run([&] {
        ++runs;
        return true;
    });
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(once.Done());
}
