// Many threads, each with its own copy of one DIFastMutex, take it in turns
// (sometimes twice, recursively) around an unguarded counter. The copies
// are made and destroyed on one thread, as DIFastMutex asks; locking
// through them runs on all threads at once.
#include "di/DIFastMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(DIFastMutexStressTest, CopiesOnManyThreadsExcludeEachOther) {
    const int threads = 8, rounds = 3000;
    DIFastMutex original;
    std::vector<DIFastMutex> copies(threads, original);
    long counter = 0;           // guarded by the lock only
    std::atomic<int> inside{0}; // threads inside the lock at once
    std::vector<int> overlaps(threads, 0), failures(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            DIFastMutex& mine = copies[t];
            for (int i = 0; i < rounds; ++i) {
                const bool twice = i % 7 == 0;
                failures[t] += mine.Lock(0) != 1;
                if (twice)
                    failures[t] += mine.Lock(0) != 1;
                overlaps[t] += ++inside != 1;
                failures[t] += mine.IsLocked() != 0; // held by this thread
                const long seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                --inside;
                if (twice)
                    failures[t] += mine.Unlock() != 1;
                failures[t] += mine.Unlock() != 1;
                failures[t] += mine.Unlock() != 0; // no longer held
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(0, overlaps[t]) << "thread " << t;
        EXPECT_EQ(0, failures[t]) << "thread " << t;
    }
    EXPECT_EQ(static_cast<long>(threads) * rounds, counter);
    // The last copies still lock the one critical section.
    copies.clear();
    EXPECT_EQ(1, original.Lock(0));
    EXPECT_EQ(1, original.Unlock());
}

} // namespace
