// The predefined roots and the well-known keys. This program carries its own
// version resource: ProductName Widget, ProductVersion 2.1, FileDescription
// Editor.
#include "di/DIRegKey.h"

#include "internal/ScopeExit.h"
#include "support/ChildProcess.h"
#include "support/NamedEvents.h"
#include "support/RegistryTest.h"
#include "support/ZEMKeys.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using ditest::KeyAccess;

// ---- Roots --------------------------------------------------------------------

struct RootCase {
    const char* what;
    const DIRegKey& (*accessor)();
    HKEY handle;
};

const RootCase kRootCases[] = {
    {"classes", &DIRegKey::Classes, HKEY_CLASSES_ROOT},
    {"current config", &DIRegKey::CurrentConfig, HKEY_CURRENT_CONFIG},
    {"current user", &DIRegKey::CurrentUser, HKEY_CURRENT_USER},
    {"dynamic data", &DIRegKey::DynamicData, HKEY_DYN_DATA},
    {"local machine", &DIRegKey::LocalMachine, HKEY_LOCAL_MACHINE},
    {"users", &DIRegKey::Users, HKEY_USERS},
};

class DIRegKeyRootsTest : public testing::TestWithParam<RootCase> {};

TEST_P(DIRegKeyRootsTest, WrapTheirHandleOnceAndForAll) {
    const RootCase& c = GetParam();
    const DIRegKey& root = c.accessor();
    EXPECT_EQ(0, root.ErrorState());
    EXPECT_EQ(c.handle, KeyAccess::KeyOf(root));
    EXPECT_EQ(&root, &c.accessor());
}

INSTANTIATE_TEST_SUITE_P(Roots, DIRegKeyRootsTest, testing::ValuesIn(kRootCases),
                         ditest::CaseName());

TEST(DIRegKeyRootsFirstUseTest, ThreadsMeetingOnFirstUseGetOneObject) {
    const int threads = 8;
    std::atomic<int> waiting(threads);
    const DIRegKey* seen[threads] = {};
    std::thread workers[threads];
    for (int t = 0; t < threads; ++t) {
        workers[t] = std::thread([&, t] {
            --waiting;
            while (waiting > 0) {
            } // start together
            seen[t] = &DIRegKey::LocalMachine();
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(&DIRegKey::LocalMachine(), seen[t]) << "thread " << t;
    EXPECT_EQ(HKEY_LOCAL_MACHINE, KeyAccess::KeyOf(DIRegKey::LocalMachine()));
}

// Another process holds the guard of HKEY_USERS's root, as if it were making
// its own: the first caller here waits for it, then makes this process's root
// (never handing out an empty slot), whether the holder releases the guard or
// ends owning it.
class DIRegKeyGuardTest : public testing::TestWithParam<const char*> {};

TEST_P(DIRegKeyGuardTest, FirstUseWaitsForAGuardHeldElsewhere) {
    const std::string id = std::to_string(GetCurrentProcessId());
    const std::string readyName = "DIRegKeyTestReady." + id, letGoName = "DIRegKeyTestLetGo." + id;
    const HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    const HANDLE letGo = CreateEventA(nullptr, TRUE, FALSE, letGoName.c_str());
    ASSERT_NE(nullptr, ready);
    ASSERT_NE(nullptr, letGo);

    ditest::ChildResult holder;
    const DIRegKey* users = nullptr;
    const HANDLE returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool held = false;
    {
        std::thread holding([&] {
            holder = ditest::RunChild(ditest::ProgramBesideMe("di_sync_partner.exe"),
                                      "di_sync_partner hold-guard DIRegKeyPredefinedKey5 " +
                                          readyName + " " + letGoName + " " + GetParam());
        });
        // However the test goes on, the holder is let go and joined first.
        auto joinHolder = di::detail::OnScopeExit([&] {
            SetEvent(letGo);
            holding.join();
        });
        held = WaitForSingleObject(ready, ditest::kGuard) == WAIT_OBJECT_0;
        if (held) {
            std::thread first([&] {
                users = &DIRegKey::Users();
                SetEvent(returned);
            });
            // While the guard is held elsewhere the caller must not come back.
            EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(returned, 200));
            SetEvent(letGo);
            first.join();
        }
    }
    CloseHandle(returned);
    CloseHandle(ready);
    CloseHandle(letGo);

    ASSERT_TRUE(held) << "the holder never took the guard";
    EXPECT_EQ(0u, holder.exitCode);
    ASSERT_NE(nullptr, users);
    EXPECT_EQ(HKEY_USERS, KeyAccess::KeyOf(*users));
    EXPECT_EQ(users, &DIRegKey::Users());
}

INSTANTIATE_TEST_SUITE_P(ReleasedOrAbandoned, DIRegKeyGuardTest,
                         testing::Values("release", "abandon"), ditest::CaseName());

// Once made, a root is handed out without looking at its guard again.
TEST(DIRegKeyGuardAfterFirstUseTest, MadeRootIgnoresItsGuard) {
    const DIRegKey& made = DIRegKey::CurrentUser();
    const HANDLE guard = CreateMutexA(nullptr, TRUE, "DIRegKeyPredefinedKey2");
    ASSERT_NE(nullptr, guard);
    const HANDLE returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const DIRegKey* again = nullptr;
    std::thread other([&] {
        again = &DIRegKey::CurrentUser();
        SetEvent(returned);
    });
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(returned, ditest::kGuard));
    ReleaseMutex(guard); // lets the thread go should it wait after all
    other.join();
    CloseHandle(guard);
    CloseHandle(returned);
    EXPECT_EQ(&made, again);
}

TEST(DIRegKeyCLSIDTest, OpensForReadingOnly) {
    DIRegKey clsid = DIRegKey::CLSIDKey();
    EXPECT_EQ(0, clsid.ErrorState());
    RWCString name, className;
    FILETIME written;
    EXPECT_EQ(1, clsid.Read(0ul, name, className, written)); // enumerating works
    EXPECT_EQ(0, clsid.Write("DITest", 1ul));
    EXPECT_EQ(2, clsid.ErrorState());
}

// ---- The company, product and application keys ------------------------------------

// The value named here, written through a found key, shows which key it was.
const char kMarker[] = "DITestMarker";

// What path below root holds the marker value (1) or not (0).
DWORD MarkerAt(HKEY root, const std::string& path) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueA(root, path.c_str(), kMarker, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0;
    return value;
}

struct FoundCase {
    const char* what;
    DIRegKey (*find)(DIRegKey::root_key);
    int root;
    HKEY expectedRoot;
    const char* expectedPath;
};

const FoundCase kFoundCases[] = {
    {"company per user", &DIRegKey::CompanyKey, DIRegKey::per_user, HKEY_CURRENT_USER,
     "Software\\ZEM"},
    {"company per machine", &DIRegKey::CompanyKey, DIRegKey::per_machine, HKEY_LOCAL_MACHINE,
     "Software\\ZEM"},
    {"company, 2 acts as per user", &DIRegKey::CompanyKey, 2, HKEY_CURRENT_USER, "Software\\ZEM"},
    {"company, -1 acts as per user", &DIRegKey::CompanyKey, -1, HKEY_CURRENT_USER, "Software\\ZEM"},
    {"product per user", &DIRegKey::ProductKey, DIRegKey::per_user, HKEY_CURRENT_USER,
     "Software\\ZEM\\Widget"},
    {"product per machine carries the version", &DIRegKey::ProductKey, DIRegKey::per_machine,
     HKEY_LOCAL_MACHINE, "Software\\ZEM\\Widget\\2.1"},
    {"application per user", &DIRegKey::AppKey, DIRegKey::per_user, HKEY_CURRENT_USER,
     "Software\\ZEM\\Widget\\Editor"},
    {"application per machine", &DIRegKey::AppKey, DIRegKey::per_machine, HKEY_LOCAL_MACHINE,
     "Software\\ZEM\\Widget\\2.1\\Editor"},
};

class DIRegKeyFoundTest : public testing::TestWithParam<FoundCase> {
protected:
    ditest::ZEMLock lock_;
    ditest::MadePath user_{HKEY_CURRENT_USER, "Software\\ZEM\\Widget\\Editor"};
    ditest::MadePath machine_{HKEY_LOCAL_MACHINE, "Software\\ZEM\\Widget\\2.1\\Editor"};
};

TEST_P(DIRegKeyFoundTest, OpensTheKeyNamedByTheVersionResource) {
    const FoundCase& c = GetParam();
    DIRegKey found = c.find(DIRegKey::root_key(c.root));
    ASSERT_EQ(0, found.ErrorState());
    ASSERT_EQ(1, found.Write(kMarker, 1ul)); // opened with full access
    EXPECT_EQ(1u, MarkerAt(c.expectedRoot, c.expectedPath));
    found.DeleteValue(kMarker);
}

INSTANTIATE_TEST_SUITE_P(Keys, DIRegKeyFoundTest, testing::ValuesIn(kFoundCases),
                         ditest::CaseName());

struct MissingCase {
    const char* what;
    DIRegKey (*key)(DIRegKey::root_key);
};

class DIRegKeyMissingTest : public testing::TestWithParam<MissingCase> {
protected:
    ditest::ZEMLock lock_;
};

TEST_P(DIRegKeyMissingTest, MissingCompanyKeyThrowsInvalidSubkeyName) {
    HKEY existing = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ZEM", 0, KEY_READ, &existing) ==
        ERROR_SUCCESS) {
        RegCloseKey(existing);
        GTEST_SKIP() << "HKEY_CURRENT_USER\\Software\\ZEM exists outside the tests";
    }
    try {
        GetParam().key(DIRegKey::per_user);
        FAIL() << "no exception";
    } catch (const DIRegKeyE& e) {
        EXPECT_EQ(DIRegKeyE::invalid_subkey_name, e.Reason());
        EXPECT_STREQ("Invalid subkey name for the given parent key", e.Explanation());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DIRegKeyMissingTest,
                         testing::Values(MissingCase{"company key", &DIRegKey::CompanyKey},
                                         MissingCase{"product key", &DIRegKey::ProductKey},
                                         MissingCase{"app key", &DIRegKey::AppKey}),
                         ditest::CaseName());

} // namespace
