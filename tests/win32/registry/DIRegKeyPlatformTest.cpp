// What depends on the platform family: the strategy DeleteKey uses and the
// longest subkey name of DIRegKeyInfo. The program runs as Wine's default
// (the NT family), and its last test runs a copy of it that Wine reports as
// Windows 95, with DI_REGISTRY_PLATFORM=2 in its environment.
#include "di/DIOSInfo.h"
#include "di/DIRegKey.h"
#include "di/DIRegKeyInfo.h"

#include "support/ChildProcess.h"
#include "support/RegistryTest.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The family this run is meant to see.
DI_OS_platform ExpectedPlatform() {
    const char* platform = std::getenv("DI_REGISTRY_PLATFORM");
    return platform ? DI_OS_platform(std::atoi(platform)) : DI_OS_winnt;
}

bool IsWindows95Run() {
    return ExpectedPlatform() == DI_OS_win95;
}

TEST(DIRegKeyPlatformTest, RunsOnTheExpectedFamily) {
    EXPECT_EQ(ExpectedPlatform(), DIOSPlatform());
}

class DIRegKeyDeleteTest : public ditest::RegistryTest {};

TEST_F(DIRegKeyDeleteTest, DeletesASubkeyWithoutSubkeys) {
    MakeSubkey("leaf");
    DIRegKey key = Key();
    EXPECT_EQ(1, key.DeleteKey("leaf"));
    EXPECT_EQ(0, key.ErrorState());
    EXPECT_FALSE(HasSubkey("leaf"));
}

TEST_F(DIRegKeyDeleteTest, RefusesASubkeyWithSubkeys) {
    MakeSubkey("parent\\child");
    DIRegKey key = Key();
    EXPECT_EQ(0, key.DeleteKey("parent"));
    EXPECT_EQ(2, key.ErrorState());
    EXPECT_STREQ("you don't have sufficient access rights for the desired operation",
                 key.Explanation());
    EXPECT_TRUE(HasSubkey("parent\\child"));
}

TEST_F(DIRegKeyDeleteTest, WorksBelowARootAndBelowACreatedKey) {
    MakeSubkey("leaf");
    DIRegKey root(DIRegKey::CurrentUser());
    EXPECT_EQ(1, root.DeleteKey((Path() + "\\leaf").c_str()));
    EXPECT_FALSE(HasSubkey("leaf"));

    DIRegKey created = Key().Create("made", KEY_ALL_ACCESS, "", nullptr);
    ASSERT_EQ(0, created.ErrorState());
    MakeSubkey("made\\leaf");
    EXPECT_EQ(1, created.DeleteKey("leaf"));
    EXPECT_FALSE(HasSubkey("made\\leaf"));
}

// The checked strategy opens the subkey first, so a missing one throws there.
TEST_F(DIRegKeyDeleteTest, MissingSubkey) {
    DIRegKey key = Key();
    if (IsWindows95Run()) {
        try {
            key.DeleteKey("missing");
            FAIL() << "no exception";
        } catch (const DIRegKeyE& e) {
            EXPECT_EQ(DIRegKeyE::invalid_subkey_name, e.Reason());
        }
    } else {
        EXPECT_EQ(0, key.DeleteKey("missing"));
        EXPECT_EQ(3, key.ErrorState());
        EXPECT_STREQ("the value does not exist", key.Explanation());
    }
}

TEST(DIRegKeyDeleteNoKeyTest, KeyWithoutKeyDeletesNothing) {
    DIRegKey key;
    EXPECT_EQ(0, key.DeleteKey("anything"));
    EXPECT_EQ(4, key.ErrorState());
    EXPECT_STREQ("the key is invalid", key.Explanation());
}

class DIRegKeyInfoPlatformTest : public ditest::RegistryTest {};

// The Windows 95 family counts one more than NT; the figure is adjusted there,
// but never below 0.
TEST_F(DIRegKeyInfoPlatformTest, LongestSubkeyName) {
    const DIRegKeyInfo empty(Raw());
    EXPECT_EQ(0ul, empty.LongestSubkeyNameLength());

    MakeSubkey("seven77");
    DWORD platformFigure = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryInfoKeyA(Raw(), nullptr, nullptr, nullptr, nullptr, &platformFigure, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr));
    const DIRegKeyInfo info(Raw());
    EXPECT_EQ(platformFigure - (IsWindows95Run() ? 1 : 0), info.LongestSubkeyNameLength());
}

// Wine reports Windows 95 to a program named under its AppDefaults key: a
// copy of this program under a name of its own runs every other test here.
class DIRegKeyWindows95Test : public testing::Test {
protected:
    void SetUp() override {
        if (IsWindows95Run())
            GTEST_SKIP() << "already the Windows 95 copy";
        name_ = "di_registry_win95_" + std::to_string(GetCurrentProcessId()) + ".exe";
        copy_ = ditest::ProgramBesideMe(name_.c_str());
        char self[MAX_PATH];
        ASSERT_NE(0u, GetModuleFileNameA(nullptr, self, MAX_PATH));
        ASSERT_TRUE(CopyFileA(self, copy_.c_str(), FALSE));
        appDefaults_ = "Software\\Wine\\AppDefaults\\" + name_;
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, appDefaults_.c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr));
        const LONG set =
            RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win95"), 6);
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, set);
    }
    void TearDown() override {
        if (!appDefaults_.empty())
            RegDeleteKeyA(HKEY_CURRENT_USER, appDefaults_.c_str());
        if (!copy_.empty())
            DeleteFileA(copy_.c_str());
    }

    std::string name_, copy_, appDefaults_;
};

TEST_F(DIRegKeyWindows95Test, EveryTestPassesOnTheWindows95Family) {
    SetEnvironmentVariableA("DI_REGISTRY_PLATFORM", "2");
    const ditest::ChildResult child =
        ditest::RunChild(copy_, name_ + " --gtest_filter=-DIRegKeyWindows95Test.*");
    SetEnvironmentVariableA("DI_REGISTRY_PLATFORM", nullptr);
    EXPECT_EQ(0u, child.exitCode) << child.output;
    EXPECT_NE(std::string::npos, child.output.find("[  PASSED  ]")) << child.output;
    EXPECT_EQ(std::string::npos, child.output.find("[  FAILED  ]")) << child.output;
}

} // namespace
