// DISemaphore: counts, the maximum, the probe and the measurement, which
// must leave the count as they found it, and copies sharing one semaphore.
#include "di/DISemaphore.h"
#include "support/PartnerProcess.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ditest::UniqueName;

struct CountCase {
    const char* what;
    unsigned maximum;
    unsigned initial;
    int isLocked; // what the probe answers at that count
};

class DISemaphoreCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(DISemaphoreCountTest, ProbeAndCountLeaveTheCount) {
    const CountCase& c = GetParam();
    DISemaphore semaphore(c.maximum, nullptr, c.initial);
    ASSERT_NE(DIHandleSync::s_hInvalid, semaphore.Handle()) << c.what;
    EXPECT_EQ(c.isLocked, semaphore.IsLocked()) << c.what;
    EXPECT_EQ(c.initial, semaphore.Count(0)) << c.what;
    EXPECT_EQ(c.initial, semaphore.Count(0)) << c.what; // measuring changed nothing
}

INSTANTIATE_TEST_SUITE_P(Counts, DISemaphoreCountTest,
                         ::testing::Values(CountCase{"units left: free", 5, 3, 0},
                                           CountCase{"no unit: locked", 5, 0, 1},
                                           CountCase{"full binary semaphore", 1, 1, 0},
                                           CountCase{"at its maximum", 4, 4, 0}),
                         ditest::CaseName());

TEST(DISemaphoreTest, LockTakesAUnitAndUnlockGivesItBack) {
    DISemaphore semaphore(2, nullptr, 2);
    ASSERT_EQ(1, semaphore.Lock(0));
    ASSERT_EQ(1, semaphore.Lock(0));
    EXPECT_EQ(0, semaphore.Lock(0)); // empty
    EXPECT_EQ(0u, semaphore.Count(0));
    EXPECT_EQ(1, semaphore.Unlock());
    EXPECT_EQ(1u, semaphore.Count(0));
}

TEST(DISemaphoreTest, UnlockAtTheMaximumFailsAndChangesNothing) {
    DISemaphore semaphore(3, nullptr, 3);
    EXPECT_EQ(0, semaphore.Unlock());
    EXPECT_EQ(3u, semaphore.Count(0));
}

TEST(DISemaphoreTest, FailedCreationLeavesAnObjectThatFailsEverything) {
    struct Case {
        unsigned maximum, initial;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, "a maximum of 0"},
        {2, 3, "initial count above the maximum"},
        {0x80000000u, 1, "a maximum the system cannot hold"},
    };
    for (const Case& c : cases) {
        DISemaphore semaphore(c.maximum, nullptr, c.initial);
        EXPECT_EQ(DIHandleSync::s_hInvalid, semaphore.Handle()) << c.why;
        EXPECT_EQ(0, semaphore.Lock(0)) << c.why;
        EXPECT_EQ(0, semaphore.Unlock()) << c.why;
        EXPECT_EQ(0u, semaphore.Count(0)) << c.why;
        EXPECT_EQ(1, semaphore.IsLocked()) << c.why;
    }
}

TEST(DISemaphoreTest, ExistingNameKeepsItsOwnCounts) {
    const std::string name = UniqueName("semaphore");
    DISemaphore first(4, name.c_str(), 1);
    DISemaphore second(10, name.c_str(), 7);
    EXPECT_EQ(1u, second.Count(0));
    ASSERT_EQ(1, second.Lock(0));
    EXPECT_EQ(0u, first.Count(0));
}

TEST(DISemaphoreTest, CopiesShareOneCount) {
    DISemaphore original(3, nullptr, 2);
    DISemaphore copy(original);
    EXPECT_NE(original.Handle(), copy.Handle());
    ASSERT_EQ(1, copy.Lock(0));
    EXPECT_EQ(1u, original.Count(0));

    DISemaphore assigned(1, nullptr, 0);
    assigned = original;
    EXPECT_EQ(1, assigned.Unlock());
    EXPECT_EQ(2u, original.Count(0));
}

} // namespace
