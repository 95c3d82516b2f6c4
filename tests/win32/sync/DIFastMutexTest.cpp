// DIFastMutex: copies share one critical section across threads, the last
// copy deletes it, the probe never blocks, and only the holder can give it
// back.
#include "di/DICriticalSection.h"
#include "di/DIFastMutex.h"
#include "internal/CurrentThread.h"
#include "support/HolderThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using ditest::HolderThread;

// The answer of probe() asked on another thread.
template <typename Probe> int OnAnotherThread(Probe probe) {
    int answer = -1;
    std::thread([&] { answer = probe(); }).join();
    return answer;
}

// Unlock tells the holder by the id the critical section keeps, read from
// the thread's environment block: it is GetCurrentThreadId on every thread.
TEST(CurrentThreadTest, IsTheSystemsThreadIdOnEveryThread) {
    const auto same = [] {
        return di::detail::CurrentThreadHandleValue() ==
                       reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()))
                   ? 1
                   : 0;
    };
    EXPECT_EQ(1, same());
    EXPECT_EQ(1, OnAnotherThread(same));
}

TEST(DIFastMutexTest, CopyHeldOnOneThreadIsLockedForAnother) {
    DIFastMutex first;
    DIFastMutex second(first);
    {
        HolderThread holder(first);
        EXPECT_EQ(1, second.IsLocked());
        EXPECT_EQ(1, holder.LetGo());
    }
    EXPECT_EQ(0, second.IsLocked());
}

TEST(DIFastMutexTest, ProbeOfAFreeOrOwnLockIsZero) {
    DIFastMutex mutex;
    EXPECT_EQ(0, mutex.IsLocked());
    ASSERT_EQ(1, mutex.Lock(0));
    EXPECT_EQ(0, mutex.IsLocked()); // recursive: this thread may take it again
    EXPECT_EQ(1, OnAnotherThread([&] { return mutex.IsLocked(); }));
    EXPECT_EQ(1, mutex.Unlock());
}

TEST(DIFastMutexTest, RecursiveLocksAreGivenBackAsOften) {
    DIFastMutex mutex;
    ASSERT_EQ(1, mutex.Lock(0));
    ASSERT_EQ(1, mutex.Lock(0));
    EXPECT_EQ(1, mutex.Unlock());
    EXPECT_EQ(1, OnAnotherThread([&] { return mutex.IsLocked(); }));
    EXPECT_EQ(1, mutex.Unlock());
    EXPECT_EQ(0, OnAnotherThread([&] { return mutex.IsLocked(); }));
    EXPECT_EQ(0, mutex.Unlock()); // nothing left to give back
}

TEST(DIFastMutexTest, OnlyTheHolderCanGiveItBack) {
    DIFastMutex mutex;
    EXPECT_EQ(0, mutex.Unlock()); // nobody holds it
    HolderThread holder(mutex);
    EXPECT_EQ(0, mutex.Unlock()); // another thread holds it
    EXPECT_EQ(1, mutex.IsLocked());
    EXPECT_EQ(1, holder.LetGo());
}

TEST(DIFastMutexTest, LastOfThreeCopiesKeepsItWorking) {
    auto first = std::make_unique<DIFastMutex>();
    auto second = std::make_unique<DIFastMutex>(*first);
    DIFastMutex third;
    third = *second; // its own critical section goes, it shares theirs
    first.reset();
    second.reset();
    HolderThread holder(third);
    EXPECT_EQ(1, third.IsLocked());
    EXPECT_EQ(1, holder.LetGo());
    EXPECT_EQ(0, third.IsLocked());
}

TEST(DIFastMutexTest, AssignmentSharesAndSelfAssignmentKeeps) {
    DIFastMutex a;
    DIFastMutex b;
    DIFastMutex& same = a;
    a = same;
    b = a;
    b = a; // already shared
    HolderThread holder(b);
    EXPECT_EQ(1, a.IsLocked());
    EXPECT_EQ(1, holder.LetGo());
}

TEST(DIFastMutexTest, HolderNeverThrowsWhateverTheTimeout) {
    DIFastMutex mutex;
    ASSERT_EQ(1, mutex.Lock(0));
    {
        DICriticalSection hold(mutex, DICriticalSection::locked, 0);
        EXPECT_EQ(1, hold.IsLocked());
    }
    EXPECT_EQ(1, mutex.Unlock()); // the holder gave back its own depth only
    EXPECT_EQ(0, OnAnotherThread([&] { return mutex.IsLocked(); }));
}

} // namespace
