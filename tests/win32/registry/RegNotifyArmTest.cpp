// The toolkit's arming of a registry change registration, with the
// thread-agnostic flag known present and not known yet: made from a thread
// that then ends, it reports the next change, and a failure is the system's
// status. With the flag known absent (as before Windows 8) the registration
// is made on the pool's persistent thread, which lives until the process
// ends: di_arm_probe checks that in a process of its own.
#include "internal/RegNotifyArm.h"
#include "support/NamedEvents.h"
#include "support/PartnerProcess.h"
#include "support/RegistryTest.h"

#include "di/DIEvent.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using namespace di::detail;

struct SupportCase {
    const char* what;
    int support; // before the arming
};

const SupportCase kSupportCases[] = {
    {"flag present", kAgnosticPresent},
    {"not known yet", kAgnosticUnknown},
};

class RegNotifyArmTest : public ditest::RegistryTest,
                         public testing::WithParamInterface<SupportCase> {};

TEST_P(RegNotifyArmTest, ArmedOnAThreadThatEndsReportsTheNextChange) {
    const SupportCase& row = GetParam();
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    std::atomic<int> support{row.support};
    long status = -1;
    std::thread([&] {
        status = ArmRegNotify(Raw(), false, REG_NOTIFY_CHANGE_LAST_SET, event, support);
    }).join();
    EXPECT_EQ(ERROR_SUCCESS, status);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(event, 0))
        << "the end of the arming thread was reported";
    EXPECT_NE(kAgnosticUnknown, support.load()) << "the arming did not learn the flag";
    PutRaw("x", REG_DWORD, std::string(4, '\1'));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0)) << "the change was not reported";
    CloseHandle(event);
}

TEST_P(RegNotifyArmTest, FailureIsTheSystemStatus) {
    const SupportCase& row = GetParam();
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    HKEY closed = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_CURRENT_USER, Path().c_str(), 0, KEY_NOTIFY, &closed));
    ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(closed));
    std::atomic<int> support{row.support};
    EXPECT_EQ(ERROR_INVALID_HANDLE,
              ArmRegNotify(closed, false, REG_NOTIFY_CHANGE_LAST_SET, event, support));
    EXPECT_EQ(row.support, support.load()) << "a failure that is not the flag's teaches nothing";
    CloseHandle(event);
}

INSTANTIATE_TEST_SUITE_P(Support, RegNotifyArmTest, testing::ValuesIn(kSupportCases),
                         ditest::CaseName());

class RegNotifyArmWithoutFlagTest : public ditest::RegistryTest {};

TEST_F(RegNotifyArmWithoutFlagTest, PoolThreadRegistrationOutlivesTheArmingThread) {
    const std::string passed = ditest::UniqueName("passed");
    DIEvent event(passed.c_str(), DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    ditest::PartnerProcess probe("di_arm_probe.exe", "\"" + Path() + "\" " + passed);
    EXPECT_TRUE(event.Wait(ditest::kGuard))
        << "a check failed; the probe's exit code names it: " << probe.Join();
}

} // namespace
