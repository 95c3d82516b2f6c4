// A named mutex abandoned and taken back again and again across two
// processes: by threads that end holding it, on either side, and by whole
// processes that end holding it. Every taker is told it was abandoned, and
// the mutex stays usable throughout.
#include "di/DIEvent.h"
#include "di/DIMutex.h"
#include "support/PartnerProcess.h"
#include "support/NamedEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using ditest::PartnerProcess;
using ditest::UniqueName;

using ditest::kGuard;

DIEvent NewEvent(const std::string& name) {
    return DIEvent(name.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
}

TEST(DIMutexStressTest, AbandonedByThreadsOfBothProcessesInTurn) {
    const int rounds = 400;
    const std::string name = UniqueName("mutex"), partnerTurn = UniqueName("partner"),
                      testTurn = UniqueName("test");
    DIEvent partnersGo = NewEvent(partnerTurn), myTurn = NewEvent(testTurn);
    DIMutex mutex(DIMutex::unlocked, name.c_str(), DIMutex::create_only);
    PartnerProcess partner("di_stress_partner.exe", "abandon " + name + " " + partnerTurn + " " +
                                                        testTurn + " " + std::to_string(rounds));
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 1) {
            // A thread of this process ends holding it; the partner takes it.
            int taken = 0;
            std::thread([&] {
                DIMutex mine(DIMutex::synchronize, DIMutex::no_inherit, RWCString(name.c_str()));
                taken = mine.Lock(kGuard);
            }).join();
            ASSERT_EQ(1, taken) << "round " << r;
        }
        ASSERT_EQ(1, partnersGo.Set());
        ASSERT_EQ(1, myTurn.Wait(kGuard)) << "round " << r << ": the partner did not answer";
        if (r % 2 == 0) {
            // A thread of the partner ended holding it.
            ASSERT_EQ(1, mutex.Lock(kGuard)) << "round " << r;
            EXPECT_EQ(1, mutex.WasAbandoned()) << "round " << r;
            ASSERT_EQ(1, mutex.Unlock()) << "round " << r;
        }
    }
    EXPECT_EQ(0u, partner.Join());
    ASSERT_EQ(1, mutex.Lock(0));
    EXPECT_EQ(0, mutex.WasAbandoned());
    EXPECT_EQ(1, mutex.Unlock());
}

TEST(DIMutexStressTest, AbandonedByProcessesThatEndHoldingIt) {
    const int rounds = 30;
    const std::string name = UniqueName("mutex"), ready = UniqueName("ready");
    DIEvent readyEvent = NewEvent(ready);
    DIMutex mutex(DIMutex::unlocked, name.c_str(), DIMutex::create_only);
    for (int r = 0; r < rounds; ++r) {
        PartnerProcess partner("di_stress_partner.exe", "end-owning " + name + " " + ready);
        ASSERT_EQ(1, readyEvent.Wait(kGuard)) << "round " << r;
        EXPECT_EQ(0u, partner.Join()) << "round " << r;
        ASSERT_EQ(1, mutex.Lock(kGuard)) << "round " << r;
        EXPECT_EQ(1, mutex.WasAbandoned()) << "round " << r;
        ASSERT_EQ(1, mutex.Unlock()) << "round " << r;
    }
}

} // namespace
