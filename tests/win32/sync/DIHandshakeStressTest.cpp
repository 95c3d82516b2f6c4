// Thousands of handshakes between this process and a second one, in both
// directions: none is lost, none is doubled, and nothing is left pending.
#include "di/DIEvent.h"
#include "di/DIHandshake.h"
#include "support/PartnerProcess.h"
#include "support/NamedEvents.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ditest::PartnerProcess;
using ditest::UniqueName;

using ditest::kGuard;

struct Direction {
    DIHandshake::direction here; // the part this process plays
    const char* partnerPart;     // of di_sync_partner
    const char* what;
};

class DIHandshakeStressTest : public testing::TestWithParam<Direction> {};

TEST_P(DIHandshakeStressTest, ThousandsOfExchangesBetweenTwoProcesses) {
    const Direction& d = GetParam();
    const int rounds = 3000;
    const std::string first = UniqueName("signal"), second = UniqueName("ack");
    PartnerProcess partner("di_sync_partner.exe", std::string(d.partnerPart) + " " +
                                                      std::to_string(GetCurrentProcessId()) + " " +
                                                      first + " " + second + " " +
                                                      std::to_string(rounds));
    DIHandshake handshake(partner.Id(), first.c_str(), second.c_str(), d.here);
    int failed = -1;
    for (int i = 0; i < rounds && failed < 0; ++i) {
        try {
            if (d.here == DIHandshake::signaller)
                handshake.Signal(kGuard);
            else
                handshake.Wait(kGuard);
        } catch (DIHandshake::exception_reason r) {
            failed = i;
            ADD_FAILURE() << d.what << ": round " << i << " threw " << r;
        }
    }
    // The waiting side (the partner, when this process signals) checks
    // that no signal is left over.
    EXPECT_EQ(0u, partner.Join()) << d.what;
    EXPECT_EQ(0, DIEvent(first.c_str(), DIEvent::synchronize, DIEvent::no_inherit).IsSet())
        << d.what << ": a signal left over";
    EXPECT_EQ(0, DIEvent(second.c_str(), DIEvent::synchronize, DIEvent::no_inherit).IsSet())
        << d.what << ": an acknowledgement left over";
}

INSTANTIATE_TEST_SUITE_P(
    Directions, DIHandshakeStressTest,
    testing::Values(Direction{DIHandshake::signaller, "wait", "this process signals"},
                    Direction{DIHandshake::waiter, "signal", "this process waits"}),
    ditest::CaseName());

} // namespace
