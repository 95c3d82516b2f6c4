// The process-wide items that the library makes on first use, the OS version
// cache and the six registry roots, made by many threads of two processes
// and of this one at the same moment: each process ends up with one object
// per root, holding its predefined key, and the version the system reports.
#include "di/DIEvent.h"
#include "di/DIOSInfo.h"
#include "di/DIRegKey.h"
#include "internal/ScopeExit.h"
#include "support/NamedEvents.h"
#include "support/PartnerProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using ditest::PartnerProcess;
using ditest::UniqueName;

using ditest::kGuard;

TEST(DIFirstUseStressTest, ManyThreadsOfThreeProcessesAtOnce) {
    const int threads = 8;
    const std::string go = UniqueName("go"), readyA = UniqueName("ready"),
                      readyB = UniqueName("ready");
    DIEvent goEvent(go.c_str(), DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    DIEvent a(readyA.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
    DIEvent b(readyB.c_str(), DIEvent::auto_reset, DIEvent::initially_reset, nullptr);
    const std::string count = " " + go + " " + std::to_string(threads);
    PartnerProcess first("di_stress_partner.exe", "first-use " + readyA + count);
    PartnerProcess second("di_stress_partner.exe", "first-use " + readyB + count);

    // This process races too: its threads wait for the same event.
    std::vector<const DIRegKey*> users(threads, nullptr), machines(threads, nullptr);
    std::vector<unsigned long> builds(threads, 0);
    std::vector<std::thread> workers;
    {
        // However this block ends, the workers are let go and joined.
        auto joinWorkers = di::detail::OnScopeExit([&] {
            goEvent.Set();
            for (std::thread& worker : workers)
                if (worker.joinable())
                    worker.join();
        });
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                DIEvent mine(go.c_str(), DIEvent::synchronize, DIEvent::no_inherit);
                if (!mine.Wait(kGuard))
                    return;
                users[t] = &DIRegKey::CurrentUser();
                builds[t] = DIOSBuild();
                machines[t] = &DIRegKey::LocalMachine();
            });
        }
        ASSERT_EQ(1, a.Wait(kGuard));
        ASSERT_EQ(1, b.Wait(kGuard));
        ASSERT_EQ(1, goEvent.Set());
    }

    EXPECT_EQ(0u, first.Join());
    EXPECT_EQ(0u, second.Join());
    OSVERSIONINFOA os{};
    os.dwOSVersionInfoSize = sizeof os;
    ASSERT_TRUE(GetVersionExA(&os));
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(&DIRegKey::CurrentUser(), users[t]) << "thread " << t;
        EXPECT_EQ(&DIRegKey::LocalMachine(), machines[t]) << "thread " << t;
        EXPECT_EQ(os.dwBuildNumber, builds[t]) << "thread " << t;
    }
    EXPECT_EQ(0, DIRegKey(DIRegKey::CurrentUser(), "Software", KEY_READ).ErrorState());
}

} // namespace
