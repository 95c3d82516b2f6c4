// A stranger holding a first-use guard: a process that made the guard of the
// OS record or of a registry root owned and keeps it. Another process's first
// use then waits for it no longer than the bounded wait, makes its own record
// or root anyway, and gives the same answer as without the stranger.
#include "di/DIEvent.h"

#include "common/CaseName.h"
#include "internal/NamedFirstUse.h"
#include "support/ChildProcess.h"
#include "support/NamedEvents.h"
#include "support/PartnerProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using ditest::kGuard;

// Far above the bounded wait and a process start under Wine, far below a
// first use that waits for the stranger to let go (never, here).
const unsigned long kFirstUseBound = 20000;
static_assert(di::detail::kFirstUseGuardWait < kFirstUseBound && kFirstUseBound < kGuard,
              "the bound lies between the guard's wait and the stranger's own");

struct SquatCase {
    const char* what;
    const char* guard;     // the kernel mutex the library's first use names
    const char* program;   // a fresh process whose first call is that first use
    const char* arguments; // its command line
};

const SquatCase kSquatCases[] = {
    {"os record", "DIOSInfoInitialized", "di_os_info.exe", "di_os_info"},
    {"current user root", "DIRegKeyPredefinedKey2", "di_sync_partner.exe",
     "di_sync_partner current-user"},
};

class DINamedFirstUseSquatterTest : public testing::TestWithParam<SquatCase> {};

TEST_P(DINamedFirstUseSquatterTest, FirstUseElsewhereWaitsOnlyTheBoundedWait) {
    const SquatCase& c = GetParam();
    const std::string program = ditest::ProgramBesideMe(c.program);
    // The answer with nobody squatting.
    const ditest::ChildResult unhindered = ditest::RunChild(program, c.arguments);
    ASSERT_EQ(0u, unhindered.exitCode);

    const std::string ready = ditest::UniqueName("ready"), letGo = ditest::UniqueName("letgo");
    DIEvent readyEvent(ready.c_str(), DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    DIEvent letGoEvent(letGo.c_str(), DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    ditest::PartnerProcess squatter("di_sync_partner.exe", std::string("hold-guard ") + c.guard +
                                                               " " + ready + " " + letGo +
                                                               " release");
    ASSERT_TRUE(readyEvent.Wait(kGuard)) << "the stranger never held the guard";

    const DWORD start = GetTickCount();
    const ditest::ChildResult hindered = ditest::RunChild(program, c.arguments);
    const DWORD took = GetTickCount() - start;
    const bool stillHeld = WaitForSingleObject(squatter.Process(), 0) == WAIT_TIMEOUT;
    letGoEvent.Set();

    EXPECT_EQ(0u, squatter.Join()) << "the stranger did not hold the guard to the end";
    EXPECT_TRUE(stillHeld);
    EXPECT_EQ(0u, hindered.exitCode);
    EXPECT_EQ(unhindered.output, hindered.output);
    EXPECT_LT(took, kFirstUseBound);
}

INSTANTIATE_TEST_SUITE_P(Guards, DINamedFirstUseSquatterTest, testing::ValuesIn(kSquatCases),
                         ditest::CaseName());

} // namespace
