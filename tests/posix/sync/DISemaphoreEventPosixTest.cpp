// DISemaphore and DIEvent on POSIX systems: counts and the maximum seen
// from a second process, manual and automatic events set in one process and
// taken in another, access rights of opened events, and a name shared by
// the three kinds, whose other kinds are refused as Windows refuses them.
#include "di/DIEvent.h"
#include "di/DIMutex.h"
#include "di/DIMutexE.h"
#include "di/DISemaphore.h"
#include "di/DIHandleCloser.h"
#include "posix/sync/PartnerProcess.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ditest::kGuard;
using ditest::NamedEvent;
using ditest::PartnerProcess;
using ditest::UniqueName;

// The semaphore starts with 1 of 3 units, so the partner can give back 3 - 1 = 2 before it is
// refused, and it reports that number as its exit code. Join also makes sure that the partner has
// finished before the count is read here.
TEST(DISemaphorePosixTest, MaximumHoldsAcrossProcesses) {
    const std::string name = UniqueName("semaphore");
    DISemaphore semaphore(3, name.c_str(), 1);
    PartnerProcess partner({"sem-fill", name});
    EXPECT_EQ(2, partner.Join()) << "units given back before the maximum refused";
    EXPECT_EQ(3u, semaphore.Count(0));
    EXPECT_EQ(0, semaphore.Unlock()) << "at its maximum";
    // Takes the three units, two of which came from the other process, so the next Lock must fail
    // at once.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(1, semaphore.Lock(0));
    EXPECT_EQ(0, semaphore.Lock(0));
    EXPECT_EQ(1, semaphore.IsLocked());
    EXPECT_EQ(0u, semaphore.Count(0));
}

// The constructor takes the maximum, the name and then the initial count. The second object asks
// for 10 and 0 but joins the existing semaphore with 2 and 2; had its own numbers been used, Count
// would give 0 and Unlock would succeed.
TEST(DISemaphorePosixTest, AnExistingNameKeepsItsCounts) {
    const std::string name = UniqueName("semaphore");
    DISemaphore first(2, name.c_str(), 2);
    DISemaphore second(10, name.c_str(), 0);
    EXPECT_EQ(2u, second.Count(0));
    EXPECT_EQ(0, second.Unlock()) << "the first one's maximum stands";
    DISemaphore copy(second);
    EXPECT_NE(second.Handle(), copy.Handle());
    // Taken through the copy, the unit is missing for the first object too: 2 - 1 = 1.
    EXPECT_EQ(1, copy.Lock(0));
    EXPECT_EQ(1u, first.Count(0));
}

struct BadCounts {
    const char* what;
    unsigned maximum;
    unsigned initial;
};

class DISemaphoreBadCountsTest : public testing::TestWithParam<BadCounts> {};

// Bad counts do not throw: construction completes with a null handle, and each later call reports
// 0.
TEST_P(DISemaphoreBadCountsTest, HoldsNoHandle) {
    DISemaphore semaphore(GetParam().maximum, UniqueName("semaphore").c_str(), GetParam().initial);
    EXPECT_EQ(nullptr, semaphore.Handle());
    EXPECT_EQ(0, semaphore.Lock(0));
    EXPECT_EQ(0, semaphore.Unlock());
    EXPECT_EQ(0u, semaphore.Count(0));
}

// Each row breaks one rule only. 0x80000000 is 2147483648, one more than the largest 32-bit signed
// long, and its initial count of 0 is valid.
const BadCounts kBadCounts[] = {
    {"initial above maximum", 1, 2},
    {"maximum zero", 0, 0},
    {"maximum beyond LONG_MAX", 0x80000000u, 0},
};

INSTANTIATE_TEST_SUITE_P(Counts, DISemaphoreBadCountsTest, testing::ValuesIn(kBadCounts),
                         ditest::CaseName());

// The acknowledgement shows that the partner's wait is over, so the two IsSet calls prove that
// neither that wait nor a probe resets a manual event.
TEST(DIEventPosixTest, ManualEventSetHereReleasesAWaiterThereAndStaysSet) {
    NamedEvent event("event", DIEvent::manual_reset), ack("ack");
    PartnerProcess partner({"wait-event", event.name, ack.name});
    ASSERT_TRUE(event.event.Set());
    ASSERT_TRUE(ack.event.Wait(kGuard));
    EXPECT_EQ(0, partner.Join());
    EXPECT_EQ(1, event.event.IsSet());
    EXPECT_EQ(1, event.event.IsSet()) << "a manual event stays set";
    ASSERT_TRUE(event.event.Reset());
    EXPECT_EQ(0, event.event.IsSet());
}

TEST(DIEventPosixTest, AutoEventIsTakenByTheOneWaiterThere) {
    NamedEvent event("event"), ack("ack");
    PartnerProcess partner({"wait-event", event.name, ack.name});
    ASSERT_TRUE(event.event.Set());
    // Has to come before IsSet, which itself takes an automatic event: probing earlier could steal
    // the set from the partner and leave it waiting.
    ASSERT_TRUE(ack.event.Wait(kGuard));
    EXPECT_EQ(0, partner.Join());
    EXPECT_EQ(0, event.event.IsSet()) << "the partner's wait took it";
}

// IsSet acts like a wait of zero length, so on an automatic event the first call gives 1 and takes
// the set, and the second gives 0.
TEST(DIEventPosixTest, IsSetResetsAnAutoEventAndPulseLeavesNoneSet) {
    DIEvent automatic(nullptr, DIEvent::auto_reset, DIEvent::initially_set, nullptr);
    EXPECT_EQ(1, automatic.IsSet());
    EXPECT_EQ(0, automatic.IsSet());
    DIEvent manual(nullptr, DIEvent::manual_reset, DIEvent::initially_set, nullptr);
    EXPECT_EQ(1, manual.Pulse());
    EXPECT_EQ(0, manual.IsSet()) << "with nobody waiting a pulse only resets";
    // The event is already reset here. Pulse still reports success with nobody waiting, and stores
    // nothing for the Wait that follows.
    EXPECT_EQ(1, automatic.Pulse());
    EXPECT_EQ(0, automatic.Wait(0));
}

// One DIEvent object goes through both failures, which shows that a failed Create leaves it empty
// and still usable for Open.
TEST(DIEventPosixTest, CreateOfATakenNameAndOpenOfAMissingOneThrow) {
    NamedEvent taken("event");
    DIEvent event;
    try {
        event.Create(taken.name.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
        ADD_FAILURE() << "a taken name was created";
    } catch (const DIEventE& e) {
        EXPECT_EQ(DIEventE::already_exists, e.Reason());
    }
    EXPECT_EQ(0, event.Set()) << "no event is held after the throw";
    try {
        event.Open(UniqueName("nobody").c_str(), DIEvent::all_access, DIEvent::no_inherit);
        ADD_FAILURE() << "a missing name was opened";
    } catch (const DIEventE& e) {
        EXPECT_EQ(DIEventE::does_not_exist, e.Reason());
    }
}

// Two handles to one event carry one right each: modify_state permits Set but no wait, synchronize
// permits a wait but no Set.
TEST(DIEventPosixTest, OpenedAccessLimitsWhatTheHandleDoes) {
    NamedEvent event("event", DIEvent::manual_reset);
    DIEvent setter(event.name.c_str(), DIEvent::modify_state, DIEvent::no_inherit);
    DIEvent waiter(event.name.c_str(), DIEvent::synchronize, DIEvent::no_inherit);
    EXPECT_EQ(0, waiter.Set());
    EXPECT_EQ(1, setter.Set());
    // The event is set by now, so this 0 comes from the missing right and not from a timeout; the
    // next line shows that the other handle does see it set.
    EXPECT_EQ(0, setter.Wait(0));
    EXPECT_EQ(1, waiter.Wait(0));
    const DIEvent copy(waiter);
    void* duplicate = static_cast<const DIEvent&>(copy);
    ASSERT_NE(nullptr, duplicate);
    EXPECT_NE(static_cast<void*>(waiter), duplicate);
    // The closer works on the variable duplicate itself: Close sets it to null, and a second Close
    // finds null and still reports 1.
    DIHandleCloser closer(duplicate, nullptr);
    EXPECT_EQ(1, closer.Close());
    EXPECT_EQ(nullptr, duplicate);
    EXPECT_EQ(1, closer.Close()) << "nothing left to close";
}

// ---- One namespace for the three kinds ----------------------------------------

TEST(DISyncNamespaceTest, AnEventNameIsNoMutexOrSemaphore) {
    // The event stays alive for the whole test and so keeps the name taken. The mutex constructors
    // throw, with a reason that depends on whether creation or opening was asked for, while the
    // semaphore constructor only ends up without a handle.
    NamedEvent event("event");
    try {
        DIMutex mutex(DIMutex::locked, event.name.c_str(), DIMutex::create_or_open);
        ADD_FAILURE() << "a mutex over an event's name";
    } catch (const DIMutexE& e) {
        EXPECT_EQ(DIMutexE::cannot_create, e.Reason());
    }
    try {
        DIMutex mutex(DIMutex::all_access, DIMutex::no_inherit, RWCString(event.name.c_str()));
        ADD_FAILURE() << "an event opened as a mutex";
    } catch (const DIMutexE& e) {
        EXPECT_EQ(DIMutexE::cannot_open, e.Reason());
    }
    // The counts 1 and 1 are valid, so the null handle is due to the name alone.
    DISemaphore semaphore(1, event.name.c_str(), 1);
    EXPECT_EQ(nullptr, semaphore.Handle());
}

// Create gives uninitialized here, not the already_exists that a name taken by another event
// gives. Open makes no such distinction: a name of the wrong kind is reported like a missing one.
TEST(DISyncNamespaceTest, AMutexNameIsNoEvent) {
    const std::string name = UniqueName("mutex");
    DIMutex mutex(DIMutex::unlocked, name.c_str(), DIMutex::create_only);
    DIEvent event;
    try {
        event.Create(name.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
        ADD_FAILURE() << "an event over a mutex's name";
    } catch (const DIEventE& e) {
        EXPECT_EQ(DIEventE::uninitialized, e.Reason()) << "ERROR_INVALID_HANDLE, as on Windows";
    }
    try {
        event.Open(name.c_str(), DIEvent::all_access, DIEvent::no_inherit);
        ADD_FAILURE() << "a mutex opened as an event";
    } catch (const DIEventE& e) {
        EXPECT_EQ(DIEventE::does_not_exist, e.Reason());
    }
}

} // namespace
