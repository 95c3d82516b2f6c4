// DIWaitAny, DIWaitAll and DIWaitAnyDispatching over real objects: an
// event, a mutex that a second process (di_watch_partner) abandons and a
// registry watch, each coming first in turn; a process handle; the limit of
// 64 handles, which a watch counts twice; waits for all; sent messages
// dispatched while waiting; and each failure's DIWaitE.
#include "di/DIChildProcess.h"
#include "di/DICommandLine.h"
#include "di/DIEvent.h"
#include "di/DIMutex.h"
#include "di/DIRegKeyWatch.h"
#include "di/DISemaphore.h"
#include "di/DIWait.h"
#include "support/ChildProcess.h"
#include "support/NamedEvents.h"
#include "support/PartnerProcess.h"
#include "support/RegistryTest.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using ditest::kGuard;
using ditest::NamedEvent;
using ditest::PartnerProcess;
using ditest::UniqueName;

std::unique_ptr<PartnerProcess> Partner(const std::string& key, const std::string& steps) {
    return std::make_unique<PartnerProcess>("di_watch_partner.exe",
                                            "hkcu 0 \"" + key + "\" " + steps);
}

// ---- Each object first in turn ---------------------------------------------

struct FirstCase {
    const char* what;
    const char* steps; // the partner's, after it took the mutex and was told to go
    int index;         // in {event, mutex, watch}
    int abandoned;
};

const FirstCase kFirstCases[] = {
    {"event", "set:EVENT wait:END", 0, 0},
    {"abandoned mutex", "", 1, 1}, // the partner ends owning it
    {"registry watch", "write:x wait:END", 2, 0},
};

class DIWaitAnyFirstTest : public ditest::RegistryTest,
                           public testing::WithParamInterface<FirstCase> {};

TEST_P(DIWaitAnyFirstTest, TellsWhichObjectCameFirst) {
    const FirstCase& row = GetParam();
    NamedEvent event("event"), ready("ready"), go("go"), end("end");
    const std::string mutexName = UniqueName("mutex");
    std::string steps = row.steps;
    for (const auto& [mark, name] : {std::pair<std::string, std::string>{"EVENT", event.name},
                                     std::pair<std::string, std::string>{"END", end.name}})
        if (const auto at = steps.find(mark); at != std::string::npos)
            steps.replace(at, mark.size(), name);
    const auto partner = Partner(Path(), "own:" + mutexName + " set:" + ready.name +
                                             " wait:" + go.name + " " + steps);
    ASSERT_TRUE(ready.event.Wait(kGuard));
    DIMutex mutex(DIMutex::all_access, DIMutex::no_inherit, mutexName.c_str());
    DIRegKeyWatch watch(DIRegKey::CurrentUser(), Path().c_str(), DIRegKeyWatch::values,
                        DIRegKeyWatch::key_only, 0);

    EXPECT_TRUE(DIWaitAny({event.event, mutex, watch}, 0).TimedOut()) << "nothing yet";
    ASSERT_TRUE(go.event.Set());
    const DIWaitResult result = DIWaitAny({event.event, mutex, watch}, kGuard);
    EXPECT_EQ(row.index, result.index);
    EXPECT_EQ(row.abandoned, result.abandoned);
    if (row.index == 1) {
        EXPECT_EQ(1, mutex.WasAbandoned());
        EXPECT_EQ(1, mutex.Unlock()) << "the abandoned mutex is owned now";
    }
    if (row.index == 2) {
        EXPECT_EQ(DIRegKeyWatch::timed_out, watch.Wait(0)) << "the watch is armed again";
    }
    end.event.Set();
    EXPECT_EQ(0u, partner->Join());
}

INSTANTIATE_TEST_SUITE_P(Objects, DIWaitAnyFirstTest, testing::ValuesIn(kFirstCases),
                         ditest::CaseName());

// A raw handle, as a child process object gives: the process's end.
TEST(DIWaitAnyHandleTest, EndsWhenAProcessHandleIsSignalled) {
    NamedEvent go("go"), never("never");
    const auto partner = Partner("Software\\DITest\\unused", "wait:" + go.name);
    EXPECT_TRUE(DIWaitAny({never.event, partner->Process()}, 0).TimedOut());
    ASSERT_TRUE(go.event.Set());
    EXPECT_EQ(1, DIWaitAny({never.event, partner->Process()}, kGuard).index);
    EXPECT_EQ(0u, partner->Join());
}

// ---- The system's limit -----------------------------------------------------

enum class Variant { any, all, dispatching };

struct CountCase {
    const char* what;
    Variant variant;
    std::size_t events;
    bool withWatch; // one more object: a watch, two handles to DIWaitAny
    int reason;     // -1: the wait is made
};

const CountCase kCountCases[] = {
    {"any of none", Variant::any, 0, false, DIWaitE::no_objects},
    {"any of 64", Variant::any, 64, false, -1},
    {"any of 65", Variant::any, 65, false, DIWaitE::too_many_objects},
    {"any of 62 and a watch", Variant::any, 62, true, -1},
    {"any of 63 and a watch", Variant::any, 63, true, DIWaitE::too_many_objects},
    {"all of 63 and a watch", Variant::all, 63, true, -1},
    {"all of 65", Variant::all, 65, false, DIWaitE::too_many_objects},
    {"dispatching any of 63", Variant::dispatching, 63, false, -1},
    {"dispatching any of 64", Variant::dispatching, 64, false, DIWaitE::too_many_objects},
};

class DIWaitCountTest : public ditest::RegistryTest,
                        public testing::WithParamInterface<CountCase> {};

// Within the limit the last object is found; past it the wait is refused,
// never cut to the first 64.
TEST_P(DIWaitCountTest, RefusesMoreHandlesThanTheSystemWaitsOn) {
    const CountCase& row = GetParam();
    std::deque<DIEvent> events;
    std::vector<DIWaitItem> items;
    for (std::size_t i = 0; i < row.events; ++i) {
        events.emplace_back(nullptr, DIEvent::manual_reset, DIEvent::initially_set, nullptr);
        items.emplace_back(events.back());
    }
    std::unique_ptr<DIRegKeyWatch> watch;
    if (row.withWatch) {
        watch = std::make_unique<DIRegKeyWatch>(DIRegKey::CurrentUser(), Path().c_str(),
                                                DIRegKeyWatch::values, DIRegKeyWatch::key_only, 0);
        items.emplace_back(*watch);
        PutRaw("x", REG_DWORD, std::string(4, '\1')); // the watch is signalled too
    }
    // For a wait for any, only the last object is signalled.
    if (row.variant != Variant::all)
        for (std::size_t i = 0; i + 1 < events.size() + (row.withWatch ? 1 : 0); ++i)
            events[i].Reset();
    const auto wait = [&] {
        switch (row.variant) {
        case Variant::any:
            return DIWaitAny(items.data(), items.size(), kGuard);
        case Variant::all:
            return DIWaitAll(items.data(), items.size(), kGuard);
        default:
            return DIWaitAnyDispatching(items.data(), items.size(), kGuard);
        }
    };
    if (row.reason == -1) {
        const DIWaitResult result = wait();
        ASSERT_FALSE(result.TimedOut());
        if (row.variant != Variant::all) {
            EXPECT_EQ(static_cast<int>(items.size()) - 1, result.index);
        }
        return;
    }
    try {
        wait();
        ADD_FAILURE() << "the wait was made";
    } catch (const DIWaitE& e) {
        EXPECT_EQ(row.reason, e.Reason());
        EXPECT_STRNE("", e.Explanation());
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, DIWaitCountTest, testing::ValuesIn(kCountCases),
                         ditest::CaseName());

// ---- Waiting for all --------------------------------------------------------

// All signalled: every object is taken together (the mutex owned, a unit of
// the semaphore and the auto-reset event consumed). One not signalled: the
// timeout, and nothing is taken.
TEST(DIWaitAllTest, TakesEveryObjectTogetherOrNone) {
    DIEvent event(nullptr, DIEvent::auto_reset, DIEvent::initially_set, nullptr);
    DIMutex mutex(DIMutex::unlocked, nullptr, DIMutex::create_only);
    DISemaphore semaphore(2, nullptr, 1);
    DIEvent unset(nullptr, DIEvent::manual_reset, DIEvent::initially_reset, nullptr);

    EXPECT_TRUE(DIWaitAll({event, mutex, semaphore, unset}, 0).TimedOut());
    EXPECT_EQ(1, semaphore.Lock(0)) << "the semaphore's unit was not taken";
    EXPECT_EQ(1, semaphore.Unlock());
    EXPECT_EQ(1, event.IsSet()) << "the event was not consumed";
    ASSERT_TRUE(event.Set());

    const DIWaitResult result = DIWaitAll({event, mutex, semaphore}, kGuard);
    EXPECT_FALSE(result.TimedOut());
    EXPECT_EQ(0, result.abandoned);
    EXPECT_EQ(0, mutex.WasAbandoned());
    EXPECT_EQ(1, mutex.Unlock()) << "the mutex is owned";
    EXPECT_EQ(0, semaphore.Lock(0)) << "its one unit was taken";
    EXPECT_EQ(0, event.IsSet()) << "the auto-reset event was consumed";
}

// A mutex abandoned by the other process among the objects of a wait for
// all: taken with the others, and reported as abandoned in the result and on
// every DIHandleSync of the wait (the system does not say which one was).
TEST(DIWaitAllAbandonedTest, TakesAnAbandonedMutexWithTheOthers) {
    NamedEvent ready("ready"), go("go");
    const std::string mutexName = UniqueName("mutex");
    const auto partner = Partner("Software\\DITest\\unused",
                                 "own:" + mutexName + " set:" + ready.name + " wait:" + go.name);
    ASSERT_TRUE(ready.event.Wait(kGuard));
    DIMutex mutex(DIMutex::all_access, DIMutex::no_inherit, mutexName.c_str());
    DIEvent set(nullptr, DIEvent::manual_reset, DIEvent::initially_set, nullptr);
    DIMutex free(DIMutex::unlocked, nullptr, DIMutex::create_only);
    EXPECT_TRUE(DIWaitAll({set, free, mutex}, 0).TimedOut()) << "the partner still owns it";
    ASSERT_TRUE(go.event.Set());
    EXPECT_EQ(0u, partner->Join());
    const DIWaitResult result = DIWaitAll({set, free, mutex}, kGuard);
    EXPECT_EQ(0, result.index);
    EXPECT_EQ(1, result.abandoned);
    EXPECT_EQ(1, mutex.WasAbandoned());
    EXPECT_EQ(1, free.WasAbandoned()) << "which one was abandoned is not known";
    EXPECT_EQ(1, mutex.Unlock()) << "the abandoned mutex is owned now";
    EXPECT_EQ(1, free.Unlock()) << "the other mutex is owned too";
    EXPECT_EQ(0, DIWaitAll({set, free}, 0).abandoned);
    EXPECT_EQ(0, free.WasAbandoned()) << "a wait without abandonment clears the mark";
    EXPECT_EQ(1, free.Unlock());
}

// ---- Sent messages --------------------------------------------------------

// Another thread's SendMessage to the waiting thread's window returns while
// that thread waits, and only then does that thread set the event: without
// the dispatch the wait would end at its timeout. A posted message stays
// queued. The window is made in di_dispatch_probe, on a desktop of its own
// (see there why).
struct DispatchCase {
    const char* what;
    const char* row; // the probe's: the message sent while waiting, or before
};

const DispatchCase kDispatchCases[] = {
    {"sent while waiting", "while"},
    {"sent before the wait", "before"},
};

class DIWaitAnyDispatchingTest : public testing::TestWithParam<DispatchCase> {};

TEST_P(DIWaitAnyDispatchingTest, DispatchesSentMessagesWhileWaiting) {
    const DispatchCase& row = GetParam();
    NamedEvent passed("passed");
    DICommandLine arguments("");
    arguments.AppendArgument(row.row);
    arguments.AppendArgument(passed.name.c_str());
    DIChildProcess probe(ditest::ProgramBesideMe("di_dispatch_probe.exe").c_str(), arguments);
    probe.Input(DIChildProcess::null_device);
    probe.Output(DIChildProcess::null_device);
    probe.Error(DIChildProcess::null_device);
    probe.Start();
    const int ok = passed.event.Wait(kGuard);
    ASSERT_EQ(1, probe.Wait(kGuard)) << "the probe did not end";
    EXPECT_EQ(1, ok) << "a check failed; the probe's exit code names it: " << probe.ExitCode();
    EXPECT_EQ(0u, probe.ExitCode());
}

INSTANTIATE_TEST_SUITE_P(Messages, DIWaitAnyDispatchingTest, testing::ValuesIn(kDispatchCases),
                         ditest::CaseName());

// ---- Failures ---------------------------------------------------------------

TEST(DIWaitFailureTest, ObjectWithoutHandleIsRefused) {
    DIEvent none;
    DIEvent set(nullptr, DIEvent::manual_reset, DIEvent::initially_set, nullptr);
    try {
        DIWaitAny({set, none}, 0);
        ADD_FAILURE() << "the wait was made";
    } catch (const DIWaitE& e) {
        EXPECT_EQ(DIWaitE::no_handle, e.Reason());
        EXPECT_EQ(0u, e.Code());
    }
}

TEST(DIWaitFailureTest, ClosedHandleFailsWithTheSystemCode) {
    const HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    try {
        DIWaitAny({closed}, 0);
        ADD_FAILURE() << "the wait was made";
    } catch (const DIWaitE& e) {
        EXPECT_EQ(DIWaitE::wait_failed, e.Reason());
        EXPECT_EQ(static_cast<unsigned long>(ERROR_INVALID_HANDLE), e.Code());
    }
}

} // namespace
