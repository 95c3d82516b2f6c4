// What depends on the platform family: the strategy DeleteKey uses and the
// longest subkey name of DIRegKeyInfo. The program runs as Wine's default
// (the NT family), and its last tests run copies of it and of the Windows
// test program's registry suites that Wine reports as Windows 95, with
// DI_REGISTRY_PLATFORM=2 in their environment.
#include "di/DIOSInfo.h"
#include "di/DIRegKey.h"
#include "di/DIRegKeyInfo.h"

#include "registry/RegistryImportPatch.h"
#include "support/ChildProcess.h"
#include "support/RegistryTest.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The checked deletion counts the subkey's subkeys first. On the Windows 95
// family, where deleting a key deletes everything below it, a subkey whose
// information cannot be read (the query fails as di.dll sees it) is kept;
// the NT family's deletion asks for no information.
LONG WINAPI FailingQueryInfo(HKEY, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                             LPDWORD, LPDWORD, LPDWORD, PFILETIME) {
    return ERROR_ACCESS_DENIED;
}

TEST_F(DIRegKeyDeleteTest, SubkeyWhoseInformationCannotBeRead) {
    MakeSubkey("leaf");
    DIRegKey key = Key();
    const ditest::RegistryImportPatch<decltype(&RegQueryInfoKeyA)> patch("RegQueryInfoKeyA",
                                                                         &FailingQueryInfo);
    ASSERT_TRUE(patch.Installed());
    if (IsWindows95Run()) {
        EXPECT_EQ(0, key.DeleteKey("leaf"));
        EXPECT_EQ(2, key.ErrorState());
        EXPECT_TRUE(HasSubkey("leaf"));
    } else {
        EXPECT_EQ(1, key.DeleteKey("leaf"));
        EXPECT_FALSE(HasSubkey("leaf"));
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
// copy of a test program under a name of its own runs there. The copy of
// this program runs every other test here; a copy of the Windows test
// program runs its registry suites (keys, values, enumeration, deletion),
// all but three that hold for the NT family only: the two that check its
// figures of the key information (the test above checks both families),
// and the write through a key opened for reading (row 2 of the status
// table), since Wine's Windows 95 family grants every access asked for.
const char kWindows95RegistrySuites[] =
    "*DIRegKey*:*DIRefCounted*"
    "-DIRegKeyInfoTest.CountsAndLengths"
    ":*DIRegKeyInfoClassTest*"
    ":Statuses/DIRegKeyStatusTest.RecordsTheStatus/write_through_a_read_only_key";

class DIRegKeyWindows95Test : public testing::Test {
protected:
    void SetUp() override {
        if (IsWindows95Run())
            GTEST_SKIP() << "already the Windows 95 copy";
    }
    void TearDown() override {
        for (const std::string& appDefaults : appDefaults_)
            RegDeleteKeyA(HKEY_CURRENT_USER, appDefaults.c_str());
        for (const std::string& copy : copies_)
            DeleteFileA(copy.c_str());
    }

    /// Runs a copy of program (a path, or null for this program) that Wine
    /// reports as Windows 95, with the arguments.
    ditest::ChildResult RunAsWindows95(const char* program, const char* tag,
                                       const std::string& arguments) {
        const std::string name = std::string("di_registry_win95_") + tag + "_" +
                                 std::to_string(GetCurrentProcessId()) + ".exe";
        const std::string copy = ditest::ProgramBesideMe(name.c_str());
        char self[MAX_PATH];
        EXPECT_NE(0u, GetModuleFileNameA(nullptr, self, MAX_PATH));
        EXPECT_TRUE(CopyFileA(program ? program : self, copy.c_str(), FALSE)) << copy;
        copies_.push_back(copy);
        const std::string appDefaults = "Software\\Wine\\AppDefaults\\" + name;
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, appDefaults.c_str(), 0, nullptr,
                                                 0, KEY_SET_VALUE, nullptr, &key, nullptr));
        appDefaults_.push_back(appDefaults);
        const LONG set =
            RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win95"), 6);
        RegCloseKey(key);
        EXPECT_EQ(ERROR_SUCCESS, set);

        SetEnvironmentVariableA("DI_REGISTRY_PLATFORM", "2");
        const ditest::ChildResult child = ditest::RunChild(copy, name + " " + arguments);
        SetEnvironmentVariableA("DI_REGISTRY_PLATFORM", nullptr);
        return child;
    }

    std::vector<std::string> copies_, appDefaults_;
};

void ExpectPassed(const ditest::ChildResult& child) {
    EXPECT_EQ(0u, child.exitCode) << child.output;
    EXPECT_NE(std::string::npos, child.output.find("[  PASSED  ]")) << child.output;
    EXPECT_EQ(std::string::npos, child.output.find("[  FAILED  ]")) << child.output;
}

TEST_F(DIRegKeyWindows95Test, EveryTestPassesOnTheWindows95Family) {
    ExpectPassed(RunAsWindows95(nullptr, "platform", "--gtest_filter=-DIRegKeyWindows95Test.*"));
}

TEST_F(DIRegKeyWindows95Test, RegistrySuitesPassOnTheWindows95Family) {
    const std::string program = ditest::ProgramBesideMe("di_win32_tests.exe");
    ExpectPassed(RunAsWindows95(program.c_str(), "registry",
                                std::string("--gtest_filter=") + kWindows95RegistrySuites));
}

} // namespace
