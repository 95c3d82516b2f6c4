// DIWaitAny, DIWaitAll and DIWaitAnyDispatching on POSIX systems over
// events, mutexes and semaphores: each object first in turn (a mutex that a
// killed second process abandons among them), a wait woken by another
// process, waits for all that take everything or nothing, and each
// refusal's DIWaitE.
#include "di/DIEvent.h"
#include "di/DIHandleCloser.h"
#include "di/DIMutex.h"
#include "di/DISemaphore.h"
#include "di/DIWait.h"
#include "posix/sync/PartnerProcess.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

using ditest::kGuard;
using ditest::NamedEvent;
using ditest::PartnerProcess;
using ditest::UniqueName;

// ---- Each object first in turn -------------------------------------------

struct FirstCase {
    const char* what;
    // Must follow the order of the list given to DIWaitAny in the test.
    int index; // in {event, mutex, semaphore}
    int abandoned;
};

const FirstCase kFirstCases[] = {
    {"event", 0, 0},
    {"abandoned mutex", 1, 1},
    {"semaphore", 2, 0},
};

class DIWaitAnyFirstTest : public testing::TestWithParam<FirstCase> {};

// Sets off just one of three objects and checks that the wait names it, takes it and leaves the
// others as they were. For the mutex row the partner dies as its owner, so the expected result is
// index 1 with abandoned 1.
TEST_P(DIWaitAnyFirstTest, TellsWhichObjectCameFirst) {
    const FirstCase& row = GetParam();
    NamedEvent event("event"), ready("ready"), go("go");
    const std::string mutexName = UniqueName("mutex");
    PartnerProcess partner({"own-mutex", mutexName, ready.name, go.name});
    // The partner makes and owns the mutex, so opening it by name has to wait for this signal.
    ASSERT_TRUE(ready.event.Wait(kGuard));
    // This handle keeps the mutex in being after the partner is killed, so there is still an
    // object that can report the lost owner.
    DIMutex mutex(DIMutex::all_access, DIMutex::no_inherit, RWCString(mutexName.c_str()));
    DISemaphore semaphore(1, UniqueName("semaphore").c_str(), 0);

    // The event is reset, the mutex is owned by the partner and the semaphore has no unit, so a
    // wait of 0 ms must time out. This shows that the later result comes from the row's own step.
    EXPECT_TRUE(DIWaitAny({event.event, mutex, semaphore}, 0).TimedOut()) << "nothing yet";
    if (row.index == 0) {
        ASSERT_EQ(1, event.event.Set());
    }
    // Kill also waits for the process to end, so the mutex has lost its owner before the wait
    // below starts. go is not set in this test; in the other rows the partner's destructor ends
    // it.
    if (row.index == 1)
        partner.Kill();
    if (row.index == 2) {
        ASSERT_EQ(1, semaphore.Unlock());
    }
    const DIWaitResult result = DIWaitAny({event.event, mutex, semaphore}, kGuard);
    EXPECT_EQ(row.index, result.index);
    EXPECT_EQ(row.abandoned, result.abandoned);
    EXPECT_EQ(row.abandoned, mutex.WasAbandoned());
    if (row.index == 1) {
        EXPECT_EQ(1, mutex.Unlock()) << "the abandoned mutex is owned now";
    }
    EXPECT_EQ(0, event.event.IsSet()) << "a wait took the auto event, or none set it";
    EXPECT_EQ(0u, semaphore.Count(0)) << "a wait took the unit, or none was given";
}

INSTANTIATE_TEST_SUITE_P(Objects, DIWaitAnyFirstTest, testing::ValuesIn(kFirstCases),
                         ditest::CaseName());

// The sleeper is woken by another process's change, not by looking again.
TEST(DIWaitPosixTest, AnyIsWokenByAnotherProcess) {
    // never stands first and stays reset, so index 1 can only come from the semaphore, which
    // starts without a unit and gets one from the partner.
    NamedEvent never("never"), go("go"), event("event");
    const std::string semaphoreName = UniqueName("semaphore");
    DISemaphore semaphore(1, semaphoreName.c_str(), 0);
    PartnerProcess partner({"release", go.name, semaphoreName, event.name});
    ASSERT_TRUE(go.event.Set());
    EXPECT_EQ(1, DIWaitAny({never.event, semaphore}, kGuard).index);
    EXPECT_EQ(0, partner.Join());
}

TEST(DIWaitPosixTest, AllWaitsForEveryObjectOfAnotherProcess) {
    // A manual-reset event keeps its state when a wait succeeds, which is why it still reads 1 at
    // the end while the semaphore's unit is gone.
    NamedEvent go("go"), event("event", DIEvent::manual_reset);
    const std::string semaphoreName = UniqueName("semaphore");
    DISemaphore semaphore(1, semaphoreName.c_str(), 0);
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    PartnerProcess partner({"release", go.name, semaphoreName, event.name});
    ASSERT_TRUE(go.event.Set());
    // The mutex is free from the start, but event and semaphore both depend on the partner, so the
    // wait can't end on the first change alone. A completed wait for all gives index 0.
    const DIWaitResult result = DIWaitAll({event.event, semaphore, mutex}, kGuard);
    EXPECT_EQ(0, result.index);
    EXPECT_EQ(0, result.abandoned);
    EXPECT_EQ(0, partner.Join());
    EXPECT_EQ(1, mutex.Unlock()) << "the mutex was taken";
    EXPECT_EQ(0u, semaphore.Count(0)) << "the unit was taken";
    EXPECT_EQ(1, event.event.IsSet()) << "a manual event stays set";
}

// Puts three available objects before one that isn't, so a wait that took objects one by one would
// have taken three before it met the missing one. After the timeout each must be as it was.
TEST(DIWaitPosixTest, AllTakesNothingWhileOneIsMissing) {
    DIEvent automatic(nullptr, DIEvent::auto_reset, DIEvent::initially_set, nullptr);
    DISemaphore semaphore(2, nullptr, 1);
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    DIEvent missing(nullptr, DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    EXPECT_TRUE(DIWaitAll({automatic, semaphore, mutex, missing}, 0).TimedOut());
    EXPECT_EQ(1, automatic.IsSet()) << "still set";
    EXPECT_EQ(1u, semaphore.Count(0)) << "its unit given back";
    int otherCanTake = 0;
    // The try needs another thread: an owner may lock its mutex again, so Lock in this thread
    // would succeed even if the wait had kept the mutex.
    std::thread([&] {
        otherCanTake = mutex.Lock(0);
        // Unlocked in the thread that took it; ending as the owner would leave the mutex
        // abandoned.
        if (otherCanTake)
            mutex.Unlock();
    }).join();
    EXPECT_EQ(1, otherCanTake) << "the mutex given back";
}

TEST(DIWaitPosixTest, AllReportsAnAbandonedMutexOnEveryLock) {
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    DISemaphore semaphore(1, nullptr, 1);
    {
        // A second lock on the same mutex. The thread locks through it and ends without unlocking,
        // and join makes sure that it has ended before the wait. The object outlives this block
        // through mutex.
        DIMutex owner(mutex);
        std::thread([&owner] { owner.Lock(kGuard); }).join(); // ends owning it
    }
    const DIWaitResult result = DIWaitAll({semaphore, mutex}, kGuard);
    EXPECT_EQ(0, result.index);
    EXPECT_EQ(1, result.abandoned);
    EXPECT_EQ(1, mutex.WasAbandoned());
    EXPECT_EQ(1, semaphore.WasAbandoned()) << "as on Windows, which does not say which";
    // An abandoned mutex is still handed over, so this thread owns it now and has to unlock it.
    EXPECT_EQ(1, mutex.Unlock());
}

TEST(DIWaitPosixTest, DispatchingActsAsAny) {
    DIEvent unset(nullptr, DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    DIEvent set(nullptr, DIEvent::manual_reset, DIEvent::initially_set, nullptr);
    // The reset event comes first, so index 1 shows that the position of the set event is told,
    // and not just that the wait succeeded.
    EXPECT_EQ(1, DIWaitAnyDispatching({unset, set}, kGuard).index);
    EXPECT_TRUE(DIWaitAnyDispatching({unset}, 0).TimedOut());
}

// ---- Refusals ------------------------------------------------------------------

enum class Variant { any, all, dispatching };

struct CountCase {
    const char* what;
    Variant variant;
    std::size_t events;
    int reason; // -1: the wait is made
};

// The limits are those of Windows: 64 objects in one wait, and 63 when messages are dispatched
// too, as the message queue takes one place. The rows stand on both sides of each limit.
const CountCase kCountCases[] = {
    {"any of none", Variant::any, 0, DIWaitE::no_objects},
    {"any of 64", Variant::any, 64, -1},
    {"any of 65", Variant::any, 65, DIWaitE::too_many_objects},
    {"all of 64", Variant::all, 64, -1},
    {"all of 65", Variant::all, 65, DIWaitE::too_many_objects},
    {"dispatching any of 63", Variant::dispatching, 63, -1},
    {"dispatching any of 64", Variant::dispatching, 64, DIWaitE::too_many_objects},
};

class DIWaitCountTest : public testing::TestWithParam<CountCase> {};

// Builds as many events as the row asks for and waits 0 ms, so a wait that is made must succeed
// from the events' state alone.
TEST_P(DIWaitCountTest, RefusesMoreObjectsThanAWaitTakes) {
    const CountCase& row = GetParam();
    // A deque leaves its elements in place as it grows. A vector would have to relocate the events
    // after items were already built from them.
    std::deque<DIEvent> events;
    std::vector<DIWaitItem> items;
    for (std::size_t i = 0; i < row.events; ++i) {
        const bool last = i + 1 == row.events;
        // For any and dispatching only the last event is set, so 64 events must give index 63 and
        // the far end of the list is really looked at. For all, each one is set, as the wait would
        // time out otherwise.
        events.emplace_back(nullptr, DIEvent::manual_reset,
                            last || row.variant == Variant::all ? DIEvent::initially_set
                                                                : DIEvent::initially_reset,
                            nullptr);
        items.emplace_back(events.back());
    }
    try {
        const DIWaitResult result =
            row.variant == Variant::any   ? DIWaitAny(items.data(), items.size(), 0)
            : row.variant == Variant::all ? DIWaitAll(items.data(), items.size(), 0)
                                          : DIWaitAnyDispatching(items.data(), items.size(), 0);
        // Reached only when nothing was thrown, so a row that expects a refusal fails here.
        EXPECT_EQ(-1, row.reason);
        EXPECT_EQ(row.variant == Variant::all ? 0 : static_cast<int>(row.events) - 1, result.index);
    } catch (const DIWaitE& e) {
        EXPECT_EQ(row.reason, e.Reason());
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, DIWaitCountTest, testing::ValuesIn(kCountCases),
                         ditest::CaseName());

TEST(DIWaitPosixTest, ObjectsWithoutAnOpenHandleAreRefused) {
    DIEvent none;
    DIEvent set(nullptr, DIEvent::manual_reset, DIEvent::initially_set, nullptr);
    DISemaphore failed(0, nullptr, 0); // holds no handle
    // The cast picks the conversion of a const event. The handle it gives is closed below while
    // set stays in use in the rows, so the two must be separate handles.
    HANDLE duplicate = static_cast<const DIEvent&>(set);
    // Keeps the value for the table, since duplicate itself is handed to the closer.
    const HANDLE closed = duplicate;
    { const DIHandleCloser closer(duplicate, nullptr); }
    // Not null, so it can't be refused as a missing handle; the failure has to come from the wait
    // itself.
    const HANDLE neverMade = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7ffffff0));
    // An object without a handle is refused with code 0, before a system code comes into play. A
    // handle that names nothing gives wait_failed with 6, the Win32 code for an invalid handle.
    const struct {
        const char* what;
        DIWaitItem item;
        int reason;
        unsigned long code;
    } rows[] = {
        {"event without one", DIWaitItem(none), DIWaitE::no_handle, 0},
        {"semaphore without one", DIWaitItem(failed), DIWaitE::no_handle, 0},
        {"null handle", DIWaitItem(HANDLE(nullptr)), DIWaitE::no_handle, 0},
        {"closed handle", DIWaitItem(closed), DIWaitE::wait_failed, 6},
        {"handle never made", DIWaitItem(neverMade), DIWaitE::wait_failed, 6},
    };
    for (const auto& row : rows) {
        try {
            // set comes first and is signaled, so a wait that stopped at the first ready object
            // would return 0 and never notice the bad one. The refusal shows that the whole list
            // is checked first.
            const DIWaitItem items[] = {DIWaitItem(set), row.item};
            DIWaitAny(items, 2, 0);
            ADD_FAILURE() << row.what << " was waited on";
        } catch (const DIWaitE& e) {
            EXPECT_EQ(row.reason, e.Reason()) << row.what;
            EXPECT_EQ(row.code, e.Code()) << row.what;
        }
    }
    try {
        // The event is set, so only its double entry can make this wait fail. 87 is the Win32 code
        // for an invalid parameter, as Windows gives for duplicates in a wait for all.
        DIWaitAll({set, set}, 0);
        ADD_FAILURE() << "one object twice in a wait for all";
    } catch (const DIWaitE& e) {
        EXPECT_EQ(DIWaitE::wait_failed, e.Reason());
        EXPECT_EQ(87u, e.Code());
    }
}

} // namespace
