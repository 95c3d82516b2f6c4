// DIHandshake between two processes on POSIX systems (the partner's end
// ends a wait), DIFastMutex's recursion and ownership, and the threads that
// share one named mutex, semaphore or event (also run under
// ThreadSanitizer: the DIPosixSyncThreads suite).
#include "di/DIFastMutex.h"
#include "di/DIHandshake.h"
#include "di/DIMutex.h"
#include "di/DISemaphore.h"
#include "di/DIWait.h"
#include "posix/sync/PartnerProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using ditest::kGuard;
using ditest::PartnerProcess;
using ditest::UniqueName;

TEST(DIHandshakePosixTest, ExchangesWithAnotherProcess) {
    const std::string first = UniqueName("first"), second = UniqueName("second");
    DIHandshake handshake(first.c_str(), second.c_str(), DIHandshake::signaller);
    PartnerProcess partner({"handshake", "waiter", std::to_string(getpid()), first, second, "5"});
    DIHandshake withPartner(static_cast<unsigned long>(partner.Pid()), first.c_str(),
                            second.c_str(), DIHandshake::signaller);
    for (int i = 0; i < 5; ++i)
        withPartner.Signal(kGuard);
    EXPECT_EQ(0, partner.Join());
}

// The partner never answers; killed while this side waits, it ends the wait.
TEST(DIHandshakePosixTest, ThePartnersEndEndsTheWait) {
    const std::string first = UniqueName("first"), second = UniqueName("second");
    ditest::NamedEvent ready("ready"), go("go");
    PartnerProcess partner({"hold", "event", UniqueName("event"), ready.name, go.name});
    ASSERT_TRUE(ready.event.Wait(kGuard));
    DIHandshake handshake(static_cast<unsigned long>(partner.Pid()), first.c_str(), second.c_str(),
                          DIHandshake::signaller);
    std::thread killer([&partner] { partner.Kill(); });
    try {
        handshake.Signal(kGuard);
        ADD_FAILURE() << "nobody acknowledged";
    } catch (DIHandshake::exception_reason r) {
        EXPECT_EQ(DIHandshake::process_ended, r);
    }
    killer.join();
}

TEST(DIHandshakePosixTest, FailuresThrowTheirReasons) {
    DIHandshake empty;
    try {
        empty.Signal(0);
        ADD_FAILURE();
    } catch (DIHandshake::exception_reason r) {
        EXPECT_EQ(DIHandshake::wait_failed, r);
    }
    const std::string first = UniqueName("first"), second = UniqueName("second");
    try {
        DIHandshake gone(0x7FFFFFF0ul, first.c_str(), second.c_str(), DIHandshake::waiter);
        ADD_FAILURE();
    } catch (DIHandshake::exception_reason r) {
        EXPECT_EQ(DIHandshake::invalid_process, r);
    }
    DIHandshake alone(first.c_str(), second.c_str(), DIHandshake::signaller);
    try {
        alone.Signal(0);
        ADD_FAILURE();
    } catch (DIHandshake::exception_reason r) {
        EXPECT_EQ(DIHandshake::timed_out, r);
    }
    DIHandshake waiter(first.c_str(), second.c_str(), DIHandshake::waiter);
    waiter.Wait(0); // the signal that timed out is still pending
    alone.Signal(0);
}

TEST(DIFastMutexPosixTest, RecursiveAndOwnedByItsThread) {
    DIFastMutex mutex;
    const DIFastMutex copy(mutex);
    EXPECT_EQ(0, mutex.IsLocked());
    ASSERT_EQ(1, mutex.Lock(0));
    ASSERT_EQ(1, mutex.Lock(0));
    EXPECT_EQ(0, mutex.IsLocked());
    int otherUnlock = -1, otherProbe = -1;
    std::thread([&] {
        DIFastMutex other(copy);
        otherUnlock = other.Unlock();
        otherProbe = other.IsLocked();
    }).join();
    EXPECT_EQ(0, otherUnlock);
    EXPECT_EQ(1, otherProbe);
    EXPECT_EQ(1, mutex.Unlock());
    EXPECT_EQ(1, mutex.Unlock());
    EXPECT_EQ(0, mutex.Unlock());
}

// ---- Threads ------------------------------------------------------------------

constexpr int kThreads = 4;
constexpr int kRounds = 2000;

// Each thread through its own copy (its own handle) of one lock: the plain
// counter they share is never changed by two at once.
template <class Lock> void CountUnder(Lock& lock) {
    long counter = 0;
    std::vector<Lock> copies(kThreads, lock); // copies are made on one thread
    std::vector<std::thread> threads;
    for (Lock& mine : copies)
        threads.emplace_back([&mine, &counter] {
            for (int i = 0; i < kRounds; ++i) {
                if (!mine.Lock(kGuard))
                    return;
                ++counter;
                mine.Unlock();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(static_cast<long>(kThreads) * kRounds, counter);
}

TEST(DIPosixSyncThreads, NamedMutexSerialisesThreads) {
    DIMutex mutex(DIMutex::unlocked, UniqueName("mutex").c_str(), DIMutex::create_only);
    CountUnder(mutex);
}

TEST(DIPosixSyncThreads, SemaphoreOfOneSerialisesThreads) {
    DISemaphore semaphore(1, UniqueName("semaphore").c_str(), 1);
    CountUnder(semaphore);
}

TEST(DIPosixSyncThreads, FastMutexSerialisesThreads) {
    DIFastMutex mutex;
    CountUnder(mutex);
}

// Two threads hand a turn back and forth through two automatic events: each
// Set is taken by exactly one wait, never lost.
TEST(DIPosixSyncThreads, AutoEventsHandATurnBackAndForth) {
    DIEvent ping(nullptr, DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
    DIEvent pong(nullptr, DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
    int turns = 0, answered = 0;
    std::thread other([&] {
        DIEvent in(ping), out(pong);
        for (int i = 0; i < kRounds; ++i) {
            if (!in.Wait(kGuard))
                return;
            ++answered;
            out.Set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ++turns;
        ping.Set();
        if (!pong.Wait(kGuard))
            break;
    }
    other.join();
    EXPECT_EQ(kRounds, turns);
    EXPECT_EQ(kRounds, answered);
}

// Waits on several objects from several threads: every unit given to the
// semaphores is taken once.
TEST(DIPosixSyncThreads, WaitAnyTakesEveryUnitOnce) {
    DISemaphore a(kRounds, nullptr, 0), b(kRounds, nullptr, 0);
    DIEvent stop(nullptr, DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    DIEvent done(nullptr, DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            DISemaphore mineA(a), mineB(b);
            DIEvent mineStop(stop), mineDone(done);
            for (;;) {
                const DIWaitResult r = DIWaitAny({mineStop, mineA, mineB}, kGuard);
                if (r.index <= 0)
                    return;
                if (++taken == kRounds)
                    mineDone.Set();
            }
        });
    for (int i = 0; i < kRounds; ++i)
        (i % 2 ? a : b).Unlock();
    const int finished = done.Wait(kGuard);
    stop.Set();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1, finished);
    EXPECT_EQ(kRounds, taken.load());
    EXPECT_EQ(0u, a.Count(0) + b.Count(0));
}

} // namespace
