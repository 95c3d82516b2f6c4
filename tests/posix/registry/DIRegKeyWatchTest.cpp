// DIRegKeyWatch on POSIX systems: a change by another process (or thread)
// wakes a waiting watch; the filter and the scope choose what counts; a
// deleted key is reported once and for good until Reopen; bad arguments
// throw.
#include "RegistryFixture.h"

#include "common/CaseName.h"
#include "di/DIRegKeyWatch.h"
#include "di/DIWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using ditest::RunPartner;

// Adds nothing to the base fixture but the suite name. The filter table below needs a class of its
// own, because its tests take a parameter.
class DIRegKeyWatchTest : public ditest::PosixRegistryTest {};

// In milliseconds. A wait ends as soon as the change arrives, so the full 30 seconds pass only
// when a test fails.
constexpr unsigned long kLongWait = 30000;

TEST_F(DIRegKeyWatchTest, WriteByAnotherProcessWakesTheWatch) {
    DIRegKeyWatch watch(DIRegKey::CurrentUser(), Path().c_str(), DIRegKeyWatch::values,
                        DIRegKeyWatch::key_only, 0);
    // A wait of 0 only asks whether something is pending. Nothing may be yet, or the change found
    // later could be an older one.
    EXPECT_EQ(DIRegKeyWatch::timed_out, watch.Wait(0));
    EXPECT_EQ(1, watch.HandleCount());
    ASSERT_EQ(0, RunPartner({"write", Path(), "0", "1", "-1"}).exitCode);
    EXPECT_EQ(DIRegKeyWatch::changed, watch.Wait(kLongWait));
    EXPECT_EQ(DIRegKeyWatch::timed_out, watch.Wait(0)); // armed again
}

TEST_F(DIRegKeyWatchTest, WaitingThreadWokenByAWrite) {
    DIRegKeyWatch watch(DIRegKey::CurrentUser(), Path().c_str(), DIRegKeyWatch::all_changes,
                        DIRegKeyWatch::whole_tree, 0);
    std::atomic<int> outcome{-1};
    // The watch was armed when it was made, so it does not matter whether this thread starts to
    // wait before or after the write. The change is kept for it either way.
    std::thread waiter([&] { outcome = watch.Wait(kLongWait); });
    DIRegKey key = Key();
    // The result is kept and checked only after the join. An ASSERT that failed here would leave
    // the function with the thread still running, and destroying such a std::thread ends the
    // program.
    const int wrote = key.Write("v", 1ul);
    waiter.join();
    EXPECT_EQ(1, wrote);
    EXPECT_EQ(DIRegKeyWatch::changed, outcome.load());
}

// DIWaitAny waits on the watch's handle and arms the watch again when it
// ends on it; a deleted key ends every such wait at once.
TEST_F(DIRegKeyWatchTest, DIWaitAnyTakesTheWatch) {
    DIRegKey key = Key();
    DIRegKey(key, "sub", KEY_ALL_ACCESS, "", nullptr);
    DIRegKeyWatch watch(key, "sub", DIRegKeyWatch::values, DIRegKeyWatch::key_only, 0);
    // The watch turns into a wait item by itself, and the index returned by DIWaitAny is its place
    // in this array, here 0.
    const DIWaitItem items[] = {watch};
    EXPECT_TRUE(DIWaitAny(items, 1, 0).TimedOut());
    ASSERT_EQ(0, RunPartner({"write", Path() + "\\sub", "0", "1", "-1"}).exitCode);
    EXPECT_EQ(0, DIWaitAny(items, 1, kLongWait).index);
    EXPECT_EQ(DIRegKeyWatch::timed_out, watch.Wait(0)); // armed again by the wait
    EXPECT_EQ(1, key.DeleteKey("sub"));
    EXPECT_EQ(0, DIWaitAny(items, 1, kLongWait).index);
    EXPECT_EQ(1, watch.Deleted());
    // Even with no time to wait the item is reported, since a deleted key leaves the handle
    // signalled and the watch is not armed again.
    EXPECT_EQ(0, DIWaitAny(items, 1, 0).index); // at once, every time
}

struct FilterCase {
    const char* what;
    unsigned long changes;
    DIRegKeyWatch::scope tree;
    bool value;   // the change: a value written (else a subkey made)
    bool below;   // in a subkey of the watched key
    int expected; // Wait(0) afterwards
};

// Each filter is tried with a change it should see and one it should miss, and the scope with the
// same change at the key and below it. Attributes get the widest scope and still report nothing.
const FilterCase kFilters[] = {
    {"values see a value", DIRegKeyWatch::values, DIRegKeyWatch::key_only, true, false,
     DIRegKeyWatch::changed},
    {"values miss a subkey", DIRegKeyWatch::values, DIRegKeyWatch::key_only, false, false,
     DIRegKeyWatch::timed_out},
    {"subkeys see a subkey", DIRegKeyWatch::subkeys, DIRegKeyWatch::key_only, false, false,
     DIRegKeyWatch::changed},
    {"subkeys miss a value", DIRegKeyWatch::subkeys, DIRegKeyWatch::key_only, true, false,
     DIRegKeyWatch::timed_out},
    {"key only misses a value below", DIRegKeyWatch::values, DIRegKeyWatch::key_only, true, true,
     DIRegKeyWatch::timed_out},
    {"tree sees a value below", DIRegKeyWatch::values, DIRegKeyWatch::whole_tree, true, true,
     DIRegKeyWatch::changed},
    {"tree sees a subkey below", DIRegKeyWatch::subkeys, DIRegKeyWatch::whole_tree, false, true,
     DIRegKeyWatch::changed},
    {"attributes never change here", DIRegKeyWatch::attributes, DIRegKeyWatch::whole_tree, true,
     false, DIRegKeyWatch::timed_out},
};

class DIRegKeyWatchFilterTest : public ditest::PosixRegistryTest,
                                public testing::WithParamInterface<FilterCase> {};

TEST_P(DIRegKeyWatchFilterTest, WhatCounts) {
    const FilterCase& c = GetParam();
    DIRegKey key = Key();
    // Made before the watch, or its creation would itself count as a new subkey and spoil the
    // cases that expect a timeout.
    DIRegKey below(key, "below", KEY_ALL_ACCESS, "", nullptr);
    DIRegKeyWatch watch(DIRegKey::CurrentUser(), Path().c_str(), c.changes, c.tree, 0);
    DIRegKey& target = c.below ? below : key;
    if (c.value)
        ASSERT_EQ(1, target.Write("v", 1ul));
    else
        ASSERT_EQ(0, DIRegKey(target, "made", KEY_ALL_ACCESS, "", nullptr).ErrorState());
    // A wait of 0 is enough because the change was made by this same thread before, so it must
    // already be pending when the write returns.
    EXPECT_EQ(c.expected, watch.Wait(0));
}

INSTANTIATE_TEST_SUITE_P(Filters, DIRegKeyWatchFilterTest, testing::ValuesIn(kFilters),
                         ditest::CaseName());

TEST_F(DIRegKeyWatchTest, DeletedKeyIsReportedForGoodUntilReopen) {
    DIRegKey key = Key();
    DIRegKey(key, "a\\b", KEY_ALL_ACCESS, "", nullptr);
    DIRegKeyWatch watch(key, "a\\b", DIRegKeyWatch::values, DIRegKeyWatch::key_only, 0);
    RWCString failed;
    long status = 0;
    // The watch looks at values of one key only, yet the deletion is reported even though it was
    // started from the parent: neither filter nor scope hides it.
    ASSERT_EQ(1, key.DeleteTree("a", 0, failed, status)); // the tree above it
    EXPECT_EQ(DIRegKeyWatch::deleted, watch.Wait(kLongWait));
    EXPECT_EQ(DIRegKeyWatch::deleted, watch.Wait(kLongWait)); // at once, every time
    EXPECT_EQ(1, watch.Deleted());
    EXPECT_EQ(DIRegKeyWatch::deleted, watch.Reopen()); // nothing there yet

    // A key made again at the path is watched after Reopen, not before.
    DIRegKey again(key, "a\\b", KEY_ALL_ACCESS, "", nullptr);
    // Written before Reopen on purpose. The old watch must not see it, and after Reopen it is past
    // and must not count as a change either.
    ASSERT_EQ(1, again.Write("v", 1ul));
    EXPECT_EQ(DIRegKeyWatch::deleted, watch.Wait(0));
    // Here changed means that the key was found again and is now watched. With no key at the path
    // the same call returned deleted.
    EXPECT_EQ(DIRegKeyWatch::changed, watch.Reopen());
    EXPECT_EQ(0, watch.Deleted());
    EXPECT_EQ(DIRegKeyWatch::timed_out, watch.Wait(0));
    ASSERT_EQ(1, again.Write("v", 2ul));
    EXPECT_EQ(DIRegKeyWatch::changed, watch.Wait(kLongWait));
}

TEST_F(DIRegKeyWatchTest, DeletionByAnotherProcess) {
    DIRegKey key = Key();
    DIRegKey(key, "gone", KEY_ALL_ACCESS, "", nullptr);
    DIRegKeyWatch watch(key, "gone", DIRegKeyWatch::values, DIRegKeyWatch::key_only, 0);
    // The partner has ended by the time this line is done, so the deletion lies before the wait
    // and must have been kept for it.
    ASSERT_EQ(0, RunPartner({"delete", Path() + "\\gone"}).exitCode);
    EXPECT_EQ(DIRegKeyWatch::deleted, watch.Wait(kLongWait));
}

TEST_F(DIRegKeyWatchTest, BadArgumentsThrow) {
    try {
        DIRegKeyWatch watch(Key(), "missing", DIRegKeyWatch::values, DIRegKeyWatch::key_only, 0);
        FAIL() << "no exception";
    } catch (const DIRegKeyE& e) {
        EXPECT_EQ(DIRegKeyE::invalid_subkey_name, e.Reason());
    }
    try {
        // A filter of 0 selects no change at all, so such a watch could never report one. The
        // constructor refuses it, with a status but with -1 as the reason.
        DIRegKeyWatch watch(Key(), "", 0, DIRegKeyWatch::key_only, 0);
        FAIL() << "no exception";
    } catch (const DIRegKeyE& e) {
        EXPECT_EQ(-1, e.Reason());
        EXPECT_EQ(87, e.Status());
    }
    EXPECT_THROW(DIRegKeyWatch(DIRegKey(), "", DIRegKeyWatch::values, DIRegKeyWatch::key_only, 0),
                 DIRegKeyE);
    EXPECT_EQ(1, DIRegKeyWatch::ThreadAgnostic());
}

} // namespace
