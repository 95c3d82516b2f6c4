// DICriticalSection over a real kernel mutex held by another thread.
#include "di/DICriticalSection.h"
#include "di/DICriticalSectionE.h"
#include "di/DIMutex.h"
#include "support/HolderThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(DICriticalSectionOverMutexTest, MutexHeldElsewhereThrowsAndGivesNothingBack) {
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    DIMutex other(mutex);
    ditest::HolderThread holder(other);
    EXPECT_THROW(DICriticalSection(mutex, DICriticalSection::locked, 0), DICriticalSectionE);
    EXPECT_EQ(1, mutex.IsLocked()); // still the other thread's
    EXPECT_EQ(1, holder.LetGo());   // which can still give it back
}

TEST(DICriticalSectionOverMutexTest, UnlockOfAMutexNotOwnedFails) {
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    DICriticalSection hold(mutex, DICriticalSection::unlocked, 0);
    EXPECT_EQ(0, hold.Unlock());
    EXPECT_EQ(0, hold.IsLocked());
}

TEST(DICriticalSectionOverMutexTest, ScopeOwnsTheMutexAndGivesItBack) {
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    {
        DICriticalSection hold(mutex);
        EXPECT_EQ(1, hold.IsLocked());
        DIMutex other(mutex);
        int seen = -1;
        std::thread([&] { seen = other.IsLocked(); }).join();
        EXPECT_EQ(1, seen); // held for this thread
    }
    EXPECT_EQ(0, mutex.Unlock()); // given back: this thread no longer owns it
}

} // namespace
