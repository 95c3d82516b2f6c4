// DICriticalSection over a lock that answers as told: what the holder asks
// of the lock, and when it gives it back.
#include "core/FakeLock.h"
#include "di/DICriticalSection.h"
#include "di/DICriticalSectionE.h"

#include <gtest/gtest.h>

namespace {

using ditest::FakeLock;

TEST(DICriticalSectionTest, LockedHolderGivesBackOnceOnTheWayOut) {
    FakeLock lock;
    try {
        DICriticalSection hold(lock, DICriticalSection::locked, 250);
        EXPECT_EQ(1, hold.IsLocked());
        EXPECT_EQ(250ul, lock.lastTimeout);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(1, lock.locks);
    EXPECT_EQ(1, lock.unlocks);
}

TEST(DICriticalSectionTest, DefaultWaitsWithoutLimit) {
    FakeLock lock;
    DICriticalSection hold(lock);
    EXPECT_EQ(0xFFFFFFFFul, lock.lastTimeout);
}

TEST(DICriticalSectionTest, FailedLockThrowsAndGivesNothingBack) {
    FakeLock lock;
    lock.lockResult = 0;
    try {
        DICriticalSection hold(lock, DICriticalSection::locked, 0);
        FAIL() << "built without the lock";
    } catch (const DICriticalSectionE& e) {
        EXPECT_EQ(0, e.Reason());
        EXPECT_STREQ("Unable to acquire the lock", e.Explanation());
    }
    EXPECT_EQ(0, lock.unlocks);
}

TEST(DICriticalSectionTest, UnlockedHolderAsksNothing) {
    struct Case {
        DICriticalSection::lock_state state;
        const char* why;
    };
    const Case cases[] = {
        {DICriticalSection::unlocked, "unlocked"},
        {static_cast<DICriticalSection::lock_state>(7), "any nonzero state acts as unlocked"},
    };
    for (const Case& c : cases) {
        FakeLock lock;
        {
            DICriticalSection hold(lock, c.state, 0);
            EXPECT_EQ(0, hold.IsLocked()) << c.why;
        }
        EXPECT_EQ(0, lock.locks) << c.why;
        EXPECT_EQ(0, lock.unlocks) << c.why;
    }
}

TEST(DICriticalSectionTest, LockAndUnlockFollowTheLocksAnswers) {
    FakeLock lock;
    DICriticalSection hold(lock, DICriticalSection::unlocked, 0);
    lock.lockResult = 0;
    EXPECT_EQ(0, hold.Lock(5));
    EXPECT_EQ(0, hold.IsLocked());
    lock.lockResult = 1;
    EXPECT_EQ(1, hold.Lock(5));
    EXPECT_EQ(1, hold.IsLocked());
    lock.unlockResult = 0;
    EXPECT_EQ(0, hold.Unlock());
    EXPECT_EQ(1, hold.IsLocked()); // still held: the lock said no
    lock.unlockResult = 1;
    EXPECT_EQ(1, hold.Unlock());
    EXPECT_EQ(0, hold.IsLocked());
    EXPECT_EQ(1, hold.Unlock()); // asked even when free
    EXPECT_EQ(3, lock.unlocks);
}

TEST(DICriticalSectionTest, ReleaseGivesBackOnlyWhatIsHeld) {
    FakeLock lock;
    {
        DICriticalSection hold(lock, DICriticalSection::locked, 0);
        hold.Lock(0); // no depth is kept
        hold.Release();
        EXPECT_EQ(0, hold.IsLocked());
        hold.Release();
    }
    EXPECT_EQ(1, lock.unlocks);
}

TEST(DICriticalSectionTest, FailedGiveBackIsTriedOnceMoreByTheDestructor) {
    FakeLock lock;
    {
        DICriticalSection hold(lock, DICriticalSection::locked, 0);
        lock.unlockResult = 0;
        hold.Release();
        EXPECT_EQ(1, hold.IsLocked());
    }
    EXPECT_EQ(2, lock.unlocks);
}

} // namespace
