// DIRegKeyWatch against real registry changes made by a second process
// (di_watch_partner, coordinated through named events): which changes end
// a Wait, with and without the tree, a burst of writes and the one after
// it, a deleted key and one made again, both registry views, the end of
// the arming thread, and the DIRegKeyE of each failed construction.
#include "di/DIEvent.h"
#include "di/DIRegKey.h"
#include "di/DIRegKeyWatch.h"
#include "support/NamedEvents.h"
#include "support/PartnerProcess.h"
#include "support/RegistryTest.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using ditest::kGuard;
using ditest::NamedEvent;
using ditest::PartnerProcess;
using ditest::UniqueName;

/// The partner acting on key (below HKEY_CURRENT_USER unless root says)
/// through view, with the steps in order.
std::unique_ptr<PartnerProcess> Partner(const std::string& key, const std::string& steps,
                                        const char* root = "hkcu", int view = 0) {
    return std::make_unique<PartnerProcess>("di_watch_partner.exe",
                                            std::string(root) + " " + std::to_string(view) + " \"" +
                                                key + "\" " + steps);
}

class DIRegKeyWatchTest : public ditest::RegistryTest {
protected:
    std::unique_ptr<DIRegKeyWatch> Watch(unsigned long changes, DIRegKeyWatch::scope tree,
                                         const std::string& below = "") {
        const std::string path = below.empty() ? Path() : Path() + "\\" + below;
        return std::make_unique<DIRegKeyWatch>(DIRegKey::CurrentUser(), path.c_str(), changes, tree,
                                               0);
    }
};

// ---- Which changes end a Wait -------------------------------------------

struct ChangeCase {
    const char* what;
    unsigned long changes;
    DIRegKeyWatch::scope tree;
    const char* step; // the partner's change
    int expected;
};

const ChangeCase kChangeCases[] = {
    {"value written", DIRegKeyWatch::values, DIRegKeyWatch::key_only, "write:x",
     DIRegKeyWatch::changed},
    {"subkey made", DIRegKeyWatch::subkeys, DIRegKeyWatch::key_only, "subkey:t",
     DIRegKeyWatch::changed},
    {"subkey value with tree", DIRegKeyWatch::values, DIRegKeyWatch::whole_tree, "subwrite:s",
     DIRegKeyWatch::changed},
    {"subkey value without tree", DIRegKeyWatch::values, DIRegKeyWatch::key_only, "subwrite:s",
     DIRegKeyWatch::timed_out},
    {"value written, subkeys watched", DIRegKeyWatch::subkeys, DIRegKeyWatch::key_only, "write:x",
     DIRegKeyWatch::timed_out},
    {"subkey made deeper with tree", DIRegKeyWatch::subkeys, DIRegKeyWatch::whole_tree,
     "subkey:s\\deeper", DIRegKeyWatch::changed},
};

class DIRegKeyWatchChangeTest : public DIRegKeyWatchTest,
                                public testing::WithParamInterface<ChangeCase> {};

// The system signals a watch within the call that changes the key, so once
// the partner says it is done, Wait(0) tells whether the change was seen.
TEST_P(DIRegKeyWatchChangeTest, ChangeInAnotherProcessEndsWaitAsFiltered) {
    const ChangeCase& row = GetParam();
    MakeSubkey("s");
    const auto watch = Watch(row.changes, row.tree);
    NamedEvent done("done");
    const auto partner = Partner(Path(), std::string(row.step) + " set:" + done.name);
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(0u, partner->Join());
    EXPECT_EQ(row.expected, watch->Wait(row.expected == DIRegKeyWatch::changed ? kGuard : 0));
    // Armed again: nothing more until the next change.
    EXPECT_EQ(DIRegKeyWatch::timed_out, watch->Wait(0));
    EXPECT_EQ(0, watch->Deleted());
}

INSTANTIATE_TEST_SUITE_P(Changes, DIRegKeyWatchChangeTest, testing::ValuesIn(kChangeCases),
                         ditest::CaseName());

// ---- Coalesced, never missed ----------------------------------------------

// A Wait that returns inside a burst of 1,000 writes: the rest of the burst
// is reported by later Waits (coalesced), and a write after the watcher has
// drained everything is seen too.
TEST_F(DIRegKeyWatchTest, WriteAfterABurstIsSeen) {
    const auto watch = Watch(DIRegKeyWatch::values, DIRegKeyWatch::key_only);
    NamedEvent started("started"), burst("burst"), again("again"), last("last");
    const auto partner =
        Partner(Path(), "set:" + started.name + " writes:1000 set:" + burst.name +
                            " wait:" + again.name + " write:last set:" + last.name);
    ASSERT_TRUE(started.Wait());
    EXPECT_EQ(DIRegKeyWatch::changed, watch->Wait(kGuard));
    ASSERT_TRUE(burst.Wait());
    int drained = 0;
    while (watch->Wait(0) == DIRegKeyWatch::changed && drained <= 1000)
        ++drained;
    EXPECT_LE(drained, 1000) << "the watch kept reporting changes that were not made";
    ASSERT_TRUE(again.Set());
    ASSERT_TRUE(last.Wait());
    EXPECT_EQ(0u, partner->Join());
    EXPECT_EQ(DIRegKeyWatch::changed, watch->Wait(0));
    EXPECT_EQ(DIRegKeyWatch::timed_out, watch->Wait(0));
}

// ---- A deleted key ----------------------------------------------------------

struct DeleteCase {
    const char* what;
    const char* deleted; // below the test's key; "" for the test's key itself
};

const DeleteCase kDeleteCases[] = {
    {"watched key deleted", "w"},
    {"its parent deleted with it", ""},
};

class DIRegKeyWatchDeleteTest : public DIRegKeyWatchTest,
                                public testing::WithParamInterface<DeleteCase> {};

// Reported once as deleted and staying so, not as changes; made again, the
// key is watched again after Reopen.
TEST_P(DIRegKeyWatchDeleteTest, DeletedKeyIsReportedAndReopenedOnceMadeAgain) {
    const DeleteCase& row = GetParam();
    MakeSubkey("w");
    const auto watch = Watch(DIRegKeyWatch::values, DIRegKeyWatch::key_only, "w");
    const std::string deleted = *row.deleted ? Path() + "\\" + row.deleted : Path();
    NamedEvent gone("gone"), remake("remake"), made("made");
    const auto partner = Partner(deleted, "delete set:" + gone.name + " wait:" + remake.name +
                                              " create set:" + made.name);
    ASSERT_TRUE(gone.Wait());
    EXPECT_EQ(DIRegKeyWatch::deleted, watch->Wait(kGuard));
    EXPECT_EQ(1, watch->Deleted());
    EXPECT_EQ(DIRegKeyWatch::deleted, watch->Wait(0)) << "deletion is a state, not a change";
    EXPECT_EQ(DIRegKeyWatch::deleted, watch->Reopen()) << "the key is not there yet";

    ASSERT_TRUE(remake.Set());
    ASSERT_TRUE(made.Wait());
    EXPECT_EQ(0u, partner->Join());
    const std::string watched = Path() + "\\w";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, watched.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(DIRegKeyWatch::changed, watch->Reopen());
    EXPECT_EQ(0, watch->Deleted());
    EXPECT_EQ(DIRegKeyWatch::timed_out, watch->Wait(0));
    const DWORD one = 1;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "x", 0, REG_DWORD,
                                            reinterpret_cast<const BYTE*>(&one), sizeof one));
    RegCloseKey(key);
    EXPECT_EQ(DIRegKeyWatch::changed, watch->Wait(0)) << "the key made again is watched";
}

INSTANTIATE_TEST_SUITE_P(Deletions, DIRegKeyWatchDeleteTest, testing::ValuesIn(kDeleteCases),
                         ditest::CaseName());

// ---- The arming thread's end ---------------------------------------------

// A watch armed, and armed again, on threads that have ended still reports
// only real changes.
TEST_F(DIRegKeyWatchTest, EndOfTheArmingThreadIsNoChange) {
    std::unique_ptr<DIRegKeyWatch> watch;
    std::thread([&] { watch = Watch(DIRegKeyWatch::values, DIRegKeyWatch::key_only); }).join();
    ASSERT_TRUE(watch);
    EXPECT_EQ(DIRegKeyWatch::timed_out, watch->Wait(0));

    NamedEvent first("first"), next("next"), second("second");
    const auto partner = Partner(Path(), "write:a set:" + first.name + " wait:" + next.name +
                                             " write:b set:" + second.name);
    ASSERT_TRUE(first.Wait());
    int outcome = -1;
    std::thread([&] { outcome = watch->Wait(0); }).join(); // re-armed on that thread
    EXPECT_EQ(DIRegKeyWatch::changed, outcome);
    EXPECT_EQ(DIRegKeyWatch::timed_out, watch->Wait(0));
    ASSERT_TRUE(next.Set());
    ASSERT_TRUE(second.Wait());
    EXPECT_EQ(0u, partner->Join());
    EXPECT_EQ(DIRegKeyWatch::changed, watch->Wait(0));
    EXPECT_NE(-1, DIRegKeyWatch::ThreadAgnostic());
}

// ---- Failures ---------------------------------------------------------------

struct FailureCase {
    const char* what;
    const char* subkey; // below the test's key
    unsigned long changes;
    bool parentHoldsNoKey;
    int reason;
    long status;
};

const FailureCase kFailureCases[] = {
    {"missing key", "missing", DIRegKeyWatch::values, false, DIRegKeyE::invalid_subkey_name, 2},
    {"no change named", "", 0, false, -1, 87},
    {"unknown change", "", 0x20, false, -1, 87},
    {"parent holds no key", "", DIRegKeyWatch::values, true, DIRegKeyE::invalid_parent_key, 6},
};

class DIRegKeyWatchFailureTest : public DIRegKeyWatchTest,
                                 public testing::WithParamInterface<FailureCase> {};

TEST_P(DIRegKeyWatchFailureTest, ThrowsWithTheSystemStatusAndLeavesNoHandle) {
    const FailureCase& row = GetParam();
    const DIRegKey parent = row.parentHoldsNoKey ? DIRegKey() : Key();
    const HANDLE next = ditest::NextHandleValue();
    try {
        DIRegKeyWatch watch(parent, row.subkey, row.changes, DIRegKeyWatch::key_only, 0);
        ADD_FAILURE() << "a watch was made";
    } catch (const DIRegKeyE& e) {
        EXPECT_EQ(row.reason, e.Reason());
        EXPECT_EQ(row.status, e.Status());
    }
    EXPECT_EQ(next, ditest::NextHandleValue());
}

INSTANTIATE_TEST_SUITE_P(Failures, DIRegKeyWatchFailureTest, testing::ValuesIn(kFailureCases),
                         ditest::CaseName());

// ---- Registry views ---------------------------------------------------------

// The test's key below HKEY_LOCAL_MACHINE\Software in both views, which the
// system keeps apart there.
class DIRegKeyWatchViewTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::string("Software\\DITest\\") + test->test_suite_name() + "." + test->name() +
                "-" + std::to_string(GetCurrentProcessId());
        for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            Remove(view);
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS,
                      RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0,
                                      KEY_ALL_ACCESS | view, nullptr, &key, nullptr));
            RegCloseKey(key);
        }
    }
    void TearDown() override {
        Remove(KEY_WOW64_32KEY);
        Remove(KEY_WOW64_64KEY);
    }
    void Remove(REGSAM view) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_ALL_ACCESS | view, &key) !=
            ERROR_SUCCESS)
            return;
        RegDeleteTreeA(key, nullptr);
        RegCloseKey(key);
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), view, 0);
    }
    std::string path_;
};

// A write in the other view is not the watched key's; one in its own view is.
TEST_P(DIRegKeyWatchViewTest, SeesItsOwnViewOnly) {
    const int view = GetParam();
    const int other = view == 32 ? 64 : 32;
    DIRegKeyWatch watch(DIRegKey::LocalMachine(), path_.c_str(), DIRegKeyWatch::values,
                        DIRegKeyWatch::key_only, view == 32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
    for (const int written : {other, view}) {
        NamedEvent done("done");
        const auto partner = Partner(path_, "write:x set:" + done.name, "hklm", written);
        ASSERT_TRUE(done.Wait());
        EXPECT_EQ(0u, partner->Join());
        if (written == view) {
            EXPECT_EQ(DIRegKeyWatch::changed, watch.Wait(kGuard));
        } else {
            EXPECT_EQ(DIRegKeyWatch::timed_out, watch.Wait(0)) << "a write in the other view";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, DIRegKeyWatchViewTest, testing::Values(32, 64), ditest::CaseName());

} // namespace
