// DISync's probe: one Lock(0), undone when it succeeds.
#include "core/FakeLock.h"

#include <gtest/gtest.h>

namespace {

TEST(DISyncTest, ProbeOfAFreeLockTakesAndGivesBack) {
    ditest::FakeLock lock;
    EXPECT_EQ(0, lock.IsLocked());
    EXPECT_EQ(0ul, lock.lastTimeout);
    EXPECT_EQ(1, lock.locks);
    EXPECT_EQ(1, lock.unlocks);
}

TEST(DISyncTest, ProbeOfAHeldLockGivesNothingBack) {
    ditest::FakeLock lock;
    lock.lockResult = 0;
    EXPECT_EQ(1, lock.IsLocked());
    EXPECT_EQ(0, lock.unlocks);
}

TEST(DISyncTest, ErrorStateIsAlwaysClear) {
    ditest::FakeLock lock;
    ditest::FakeLock copy(lock);
    EXPECT_EQ(0, copy.ErrorState());
    EXPECT_EQ(nullptr, copy.Explanation());
    EXPECT_TRUE(static_cast<bool>(copy));
}

} // namespace
