// DIHandshake between this process and a second one: exchanges in both
// directions, the partner ending during a wait, a signal left pending by a
// timeout, and the failures of Initialize, which must leave no handle open.
#include "di/DIEvent.h"
#include "di/DIHandshake.h"
#include "di/DIMutex.h"
#include "support/PartnerProcess.h"
#include "support/NamedEvents.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using ditest::NextHandleValue;
using ditest::PartnerProcess;
using ditest::UniqueName;

using ditest::kGuard;

// The reason that call throws, or -1 when it returns.
template <typename Call> int Thrown(Call call) {
    try {
        call();
    } catch (DIHandshake::exception_reason r) {
        return r;
    }
    return -1;
}

class DIHandshakeTest : public ::testing::Test {
protected:
    // Arguments for the partner: this process's id and the two event names.
    std::string Names() const {
        return std::to_string(GetCurrentProcessId()) + " " + first_ + " " + second_;
    }
    // Opens one of the events apart from the handshake, to look at it.
    DIEvent Look(const std::string& name) const {
        return DIEvent(name.c_str(), DIEvent::synchronize, DIEvent::no_inherit);
    }

    const std::string first_ = UniqueName("signal");
    const std::string second_ = UniqueName("ack");
    const std::string ready_ = UniqueName("ready");
    DIEvent readyEvent_{ready_.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr};
};

struct ExchangeCase {
    DIHandshake::direction here; // the part this process plays
    const char* partnerPart;
    const char* what;
};

class DIHandshakeExchangeTest : public DIHandshakeTest,
                                public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(DIHandshakeExchangeTest, ManyExchangesLoseAndDoubleNothing) {
    const ExchangeCase& c = GetParam();
    const int rounds = 200;
    PartnerProcess partner("di_sync_partner.exe", std::string(c.partnerPart) + " " + Names() + " " +
                                                      std::to_string(rounds));
    DIHandshake handshake(partner.Id(), first_.c_str(), second_.c_str(), c.here);
    for (int i = 0; i < rounds; ++i) {
        if (c.here == DIHandshake::signaller)
            ASSERT_EQ(-1, Thrown([&] { handshake.Signal(kGuard); })) << c.what << ", round " << i;
        else
            ASSERT_EQ(-1, Thrown([&] { handshake.Wait(kGuard); })) << c.what << ", round " << i;
    }
    // The waiting partner checks itself that no signal is left over.
    EXPECT_EQ(0u, partner.Join()) << c.what;
    EXPECT_EQ(0, Look(first_).IsSet()) << c.what << ": a signal left over";
    EXPECT_EQ(0, Look(second_).IsSet()) << c.what << ": an acknowledgement left over";
}

INSTANTIATE_TEST_SUITE_P(
    Directions, DIHandshakeExchangeTest,
    ::testing::Values(ExchangeCase{DIHandshake::signaller, "wait", "this process signals"},
                      ExchangeCase{DIHandshake::waiter, "signal", "this process waits"}),
    ditest::CaseName());

struct EndingCase {
    DIHandshake::direction here;
    const char* partnerPart;
    const char* what;
};

class DIHandshakeEndingTest : public DIHandshakeTest,
                              public ::testing::WithParamInterface<EndingCase> {};

TEST_P(DIHandshakeEndingTest, PartnerThatEndsEndsTheWait) {
    const EndingCase& c = GetParam();
    PartnerProcess partner("di_sync_partner.exe",
                           std::string(c.partnerPart) + " " + Names() + " " + ready_);
    DIHandshake handshake(partner.Id(), first_.c_str(), second_.c_str(), c.here);
    ASSERT_EQ(1, readyEvent_.Wait(kGuard)) << c.what;
    EXPECT_EQ(DIHandshake::process_ended, Thrown([&] {
                  if (c.here == DIHandshake::signaller)
                      handshake.Signal(kGuard);
                  else
                      handshake.Wait(kGuard);
              }))
        << c.what;
    EXPECT_EQ(0u, partner.Join()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Parts, DIHandshakeEndingTest,
    ::testing::Values(EndingCase{DIHandshake::signaller, "drop-waiter",
                                 "the waiter ends on seeing the signal, without acknowledging"},
                      EndingCase{DIHandshake::waiter, "drop-signaller",
                                 "the signaller ends without signalling"}),
    ditest::CaseName());

// The partner's signal and its end both reach the waiter's one wait: the
// signal is taken (and acknowledged), not lost to process_ended.
TEST_F(DIHandshakeTest, SignalOfAPartnerThatHasEndedIsStillTaken) {
    PartnerProcess partner("di_sync_partner.exe", "signal-and-end " + Names());
    DIHandshake handshake(partner.Process(), first_.c_str(), second_.c_str(), DIHandshake::waiter);
    ASSERT_EQ(0u, partner.Join()); // it signalled and ended
    EXPECT_EQ(-1, Thrown([&] { handshake.Wait(0); }));
    EXPECT_EQ(1, Look(second_).IsSet()) << "not acknowledged";
    // Only that one signal: the next wait meets the ended partner.
    EXPECT_EQ(DIHandshake::process_ended, Thrown([&] { handshake.Wait(0); }));
}

TEST_F(DIHandshakeTest, TimedOutSignalStaysPendingForTheWaiter) {
    const std::string go = UniqueName("go");
    DIEvent goEvent(go.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
    PartnerProcess partner("di_sync_partner.exe", "pending " + Names() + " " + go);
    DIHandshake handshake(partner.Id(), first_.c_str(), second_.c_str(), DIHandshake::signaller);
    EXPECT_EQ(DIHandshake::timed_out, Thrown([&] { handshake.Signal(100); }));
    ASSERT_EQ(1, goEvent.Set());
    // The partner finds the one pending signal at once, and only one.
    EXPECT_EQ(0u, partner.Join());
    EXPECT_EQ(1, Look(second_).IsSet()) << "the late Wait did not acknowledge";
}

TEST_F(DIHandshakeTest, UnopenableProcessThrowsInvalidProcessAndLeavesNoHandle) {
    struct Case {
        unsigned long id;
        const char* what;
    };
    const Case cases[] = {
        {0, "process id 0"},
        {0xFFFFFFF1ul, "an id that no process has"},
    };
    for (const Case& c : cases) {
        const HANDLE next = NextHandleValue();
        EXPECT_EQ(DIHandshake::invalid_process, Thrown([&] {
                      DIHandshake handshake(c.id, first_.c_str(), second_.c_str(),
                                            DIHandshake::signaller);
                  }))
            << c.what;
        EXPECT_EQ(next, NextHandleValue()) << c.what;
    }
    const HANDLE next = NextHandleValue();
    EXPECT_EQ(DIHandshake::invalid_process, Thrown([&] {
                  DIHandshake handshake(HANDLE(nullptr), first_.c_str(), second_.c_str(),
                                        DIHandshake::waiter);
              }));
    EXPECT_EQ(next, NextHandleValue());
}

TEST_F(DIHandshakeTest, EventThatCannotBeOpenedPassesDIEventEAndLeavesNoHandle) {
    DIMutex taken(DIMutex::unlocked, second_.c_str(), DIMutex::create_only);
    const HANDLE next = NextHandleValue();
    try {
        DIHandshake handshake(first_.c_str(), second_.c_str(), DIHandshake::signaller);
        FAIL() << "a handshake over a mutex's name";
    } catch (const DIEventE& e) {
        EXPECT_EQ(DIEventE::uninitialized, e.Reason());
    }
    EXPECT_EQ(next, NextHandleValue()) << "the process or the first event stayed open";
}

TEST_F(DIHandshakeTest, FailedInitializeLeavesItEmpty) {
    DIHandshake handshake(first_.c_str(), second_.c_str(), DIHandshake::signaller);
    EXPECT_EQ(DIHandshake::invalid_process, Thrown([&] {
                  handshake.Initialize(HANDLE(nullptr), first_.c_str(), second_.c_str(),
                                       DIHandshake::signaller);
              }));
    EXPECT_EQ(DIHandshake::wait_failed, Thrown([&] { handshake.Signal(0); }));
}

TEST_F(DIHandshakeTest, NeverInitialisedFailsAtOnce) {
    DIHandshake handshake;
    EXPECT_EQ(DIHandshake::wait_failed, Thrown([&] { handshake.Signal(kGuard); }));
    EXPECT_EQ(DIHandshake::wait_failed, Thrown([&] { handshake.Wait(kGuard); }));
}

TEST_F(DIHandshakeTest, NamesAloneWorkBetweenThreads) {
    const HANDLE next = NextHandleValue();
    {
        DIHandshake signals(first_.c_str(), second_.c_str(), DIHandshake::signaller);
        int waits = 0;
        std::thread waiter([&] {
            DIHandshake waits_here(first_.c_str(), second_.c_str(), DIHandshake::waiter);
            for (int i = 0; i < 20; ++i)
                waits += Thrown([&] { waits_here.Wait(kGuard); }) == -1;
        });
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(-1, Thrown([&] { signals.Signal(kGuard); })) << i;
        waiter.join();
        EXPECT_EQ(20, waits);
        // The partner is this process, which never ends: only the timeout
        // ends an unanswered signal.
        EXPECT_EQ(DIHandshake::timed_out, Thrown([&] { signals.Signal(0); }));
    }
    EXPECT_EQ(next, NextHandleValue());
}

TEST_F(DIHandshakeTest, ReinitializeDropsWhatItHeld) {
    const HANDLE next = NextHandleValue();
    {
        DIHandshake handshake(first_.c_str(), second_.c_str(), DIHandshake::signaller);
        handshake.Initialize(GetCurrentProcessId(), first_.c_str(), second_.c_str(),
                             DIHandshake::waiter);
        EXPECT_EQ(DIHandshake::timed_out, Thrown([&] { handshake.Wait(0); }));
    }
    EXPECT_EQ(next, NextHandleValue());
}

} // namespace
