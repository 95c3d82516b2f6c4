// The version functions in this process, in a copy of the helper that Wine
// presents as the Windows 95 family, and in a helper that meets the guard
// "DIOSInfoInitialized" held by someone else.
#include "di/DIOSInfo.h"
#include "support/ChildProcess.h"
#include "support/NamedEvents.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <sstream>
#include <string>
#include <thread>

namespace {

// What the system reports, read directly.
OSVERSIONINFOA SystemVersion() {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    EXPECT_TRUE(GetVersionExA(&v));
    return v;
}

// The helper's line for the system version v, as the platform value p.
std::string Line(const OSVERSIONINFOA& v, int p) {
    std::ostringstream s;
    s << v.dwMajorVersion << ' ' << v.dwMinorVersion << ' ' << v.dwBuildNumber << ' ' << p << ' '
      << v.szCSDVersion;
    return s.str();
}

TEST(DIOSInfoTest, ReportsTheSystemVersionOnNT) {
    const OSVERSIONINFOA v = SystemVersion();
    ASSERT_EQ(static_cast<DWORD>(VER_PLATFORM_WIN32_NT), v.dwPlatformId);
    EXPECT_EQ(DI_OS_winnt, DIOSPlatform());
    EXPECT_EQ(v.dwMajorVersion, DIOSMajorVersion());
    EXPECT_EQ(v.dwMinorVersion, DIOSMinorVersion());
    EXPECT_EQ(v.dwBuildNumber, DIOSBuild());
    EXPECT_STREQ(v.szCSDVersion, DIOSAdditionalInfo().data());
}

TEST(DIOSInfoTest, SystemIsAskedOnceForAllFunctions) {
    // The helper counts di.dll's calls of GetVersionExA over two rounds of
    // all five functions.
    const ditest::ChildResult child =
        ditest::RunChild(ditest::ProgramBesideMe("di_os_calls.exe"), "di_os_calls");
    ASSERT_EQ(0u, child.exitCode) << "the import could not be redirected";
    EXPECT_EQ("1", child.output);
}

// Wine reports another Windows version for a program listed by name under
// its AppDefaults key: a copy of the helper under a name of its own.
class DIOSInfoWin9xTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        name_ = "di_os_" + std::string(GetParam()) + "_" + std::to_string(GetCurrentProcessId()) +
                ".exe";
        copy_ = ditest::ProgramBesideMe(name_.c_str());
        ASSERT_TRUE(
            CopyFileA(ditest::ProgramBesideMe("di_os_info.exe").c_str(), copy_.c_str(), FALSE));
        key_ = "Software\\Wine\\AppDefaults\\" + name_;
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0,
                                                 KEY_SET_VALUE, nullptr, &key, nullptr));
        const LONG set =
            RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(GetParam()),
                           static_cast<DWORD>(std::strlen(GetParam()) + 1));
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, set);
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
        DeleteFileA(copy_.c_str());
    }

    std::string name_, copy_, key_;
};

TEST_P(DIOSInfoWin9xTest, ReportsTheWindows95Family) {
    const ditest::ChildResult child = ditest::RunChild(copy_, name_);
    std::istringstream fields(child.output);
    unsigned long major = 0, minor = 0, build = 0;
    int platform = -1;
    fields >> major >> minor >> build >> platform;
    EXPECT_EQ(4ul, major) << child.output;
    EXPECT_EQ(std::string(GetParam()) == "win95" ? 0ul : 10ul, minor) << child.output;
    EXPECT_EQ(static_cast<int>(DI_OS_win95), platform) << child.output;
    // The high word carries other information and is passed on unchanged.
    EXPECT_EQ(major, (build >> 24) & 0xFF) << child.output;
    EXPECT_EQ(minor, (build >> 16) & 0xFF) << child.output;
}

INSTANTIATE_TEST_SUITE_P(Versions, DIOSInfoWin9xTest, ::testing::Values("win95", "win98"),
                         ditest::CaseName());

// Holds "DIOSInfoInitialized" on a thread of its own until told to let go,
// by releasing it or by ending without a release (abandoning it).
class GuardHolder {
public:
    explicit GuardHolder(bool abandon)
        : held_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          letGo_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), thread_([this, abandon] {
              const HANDLE guard = CreateMutexA(nullptr, TRUE, "DIOSInfoInitialized");
              if (GetLastError() == ERROR_ALREADY_EXISTS) // a parallel test's, briefly
                  WaitForSingleObject(guard, ditest::kGuard);
              SetEvent(held_);
              WaitForSingleObject(letGo_, ditest::kGuard);
              if (!abandon)
                  ReleaseMutex(guard);
              CloseHandle(guard);
          }) {
        WaitForSingleObject(held_, ditest::kGuard);
    }
    ~GuardHolder() {
        LetGo();
        CloseHandle(held_);
        CloseHandle(letGo_);
    }
    void LetGo() {
        SetEvent(letGo_);
        if (thread_.joinable())
            thread_.join();
    }

private:
    HANDLE held_, letGo_;
    std::thread thread_;
};

class DIOSInfoGuardTest : public ::testing::TestWithParam<bool> {};

TEST_P(DIOSInfoGuardTest, CallerWaitsForTheHolderThenFillsItsOwnCache) {
    const std::string id = std::to_string(GetCurrentProcessId());
    const std::string readyName = "DIOSInfoTestReady" + id,
                      releasedName = "DIOSInfoTestReleased" + id;
    const HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    const HANDLE released = CreateEventA(nullptr, TRUE, FALSE, releasedName.c_str());
    ASSERT_NE(nullptr, ready);
    ASSERT_NE(nullptr, released);

    ditest::ChildResult child;
    {
        GuardHolder holder(GetParam());
        std::thread run([&] {
            child = ditest::RunChild(ditest::ProgramBesideMe("di_os_info.exe"),
                                     "di_os_info " + readyName + " " + releasedName);
        });
        WaitForSingleObject(ready, ditest::kGuard); // the helper is about to call
        SetEvent(released);
        holder.LetGo();
        run.join();
    }
    CloseHandle(ready);
    CloseHandle(released);
    EXPECT_EQ(0u, child.exitCode);
    // Filled only after the holder let go, and filled from the system.
    EXPECT_EQ(Line(SystemVersion(), DI_OS_winnt) + " released=1", child.output);
}

INSTANTIATE_TEST_SUITE_P(ReleasedOrAbandoned, DIOSInfoGuardTest, ::testing::Bool(),
                         ditest::CaseName());

} // namespace
