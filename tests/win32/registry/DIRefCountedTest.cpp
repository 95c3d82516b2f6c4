#include "di/DIRefCounted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts releases of owned values, by value.
std::atomic<int> g_released[64];

void Release(const int& value) {
    ++g_released[value];
}

class DIRefCountedTest : public testing::Test {
protected:
    void SetUp() override {
        for (std::atomic<int>& count : g_released)
            count = 0;
    }
};

TEST_F(DIRefCountedTest, NewReferenceHoldsTheNullValue) {
    const DIRefCounted<int> ref;
    EXPECT_EQ(0, ref.Value());
    EXPECT_EQ(1, ref.References());
}

TEST_F(DIRefCountedTest, ValueOnSharedDataCopiesOnWrite) {
    DIRefCounted<int> first;
    first.Value(1, &Release);
    DIRefCounted<int> second(first);
    EXPECT_EQ(2, first.References());

    first.Value(2, &Release);
    EXPECT_EQ(2, first.Value());
    EXPECT_EQ(1, second.Value()); // keeps the old value
    EXPECT_EQ(1, first.References());
    EXPECT_EQ(1, second.References());
    EXPECT_EQ(0, g_released[1]); // still held by second
}

TEST_F(DIRefCountedTest, ValueOnUnsharedDataReplacesInPlace) {
    DIRefCounted<int> ref;
    ref.Value(1, &Release);
    ref.Value(2, &Release);
    EXPECT_EQ(2, ref.Value());
    EXPECT_EQ(1, g_released[1]); // the replaced value let go of once
    ref.Value(2);                // the same value stays owned
    ref.DeleteReference();
    EXPECT_EQ(1, g_released[2]);
}

TEST_F(DIRefCountedTest, AssigningWithinOneDataChangesNoCount) {
    DIRefCounted<int> first;
    DIRefCounted<int> second(first);
    second = first;
    const DIRefCounted<int>& self = first; // assigned to itself
    first = self;
    EXPECT_EQ(2, first.References());
}

TEST_F(DIRefCountedTest, DataIsFreedOnceWithTheLastReference) {
    auto* a = new DIRefCounted<int>;
    a->Value(3, &Release);
    auto* b = new DIRefCounted<int>(*a);
    DIRefCounted<int> c;
    c = *b;
    EXPECT_EQ(3, c.References());
    delete a;
    delete b;
    EXPECT_EQ(0, g_released[3]);
    EXPECT_EQ(1, c.References());
    c.DeleteReference();
    EXPECT_EQ(1, g_released[3]);
    EXPECT_EQ(0, c.References());
}

TEST_F(DIRefCountedTest, NoDataGivesTheNullValueAndValueMakesNewData) {
    DIRefCounted<int> ref;
    ref.DeleteReference();
    EXPECT_EQ(0, ref.Value());
    EXPECT_EQ(0, ref.Lock(0));
    ref.Value(4, &Release);
    EXPECT_EQ(4, ref.Value());
    EXPECT_EQ(1, ref.References());
}

TEST_F(DIRefCountedTest, LockTakesTheValueLockRecursively) {
    DIRefCounted<int> ref;
    ASSERT_EQ(1, ref.Lock(0xFFFFFFFFul));
    ref.Value(5); // takes the value lock again on this thread
    EXPECT_EQ(1, ref.Unlock());
    EXPECT_EQ(5, ref.Value());
}

// Threads copy, assign, give new values to and destroy references that
// share one data. Counts are exact at the end and every owned value is let
// go of exactly once.
TEST_F(DIRefCountedTest, SharingOnManyThreads) {
    const int threads = 8, rounds = 3000;
    {
        DIRefCounted<int> origin;
        origin.Value(1, &Release);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&origin, t] {
                DIRefCounted<int> mine(origin);
                for (int i = 0; i < rounds; ++i) {
                    DIRefCounted<int> copy(mine);
                    DIRefCounted<int> other;
                    other = copy;
                    if (i % 10 == 0) {
                        other.Value(10 + t, &Release); // its own data now
                        other = mine;
                    }
                    mine = other;
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        EXPECT_EQ(1, origin.References());
        EXPECT_EQ(1, origin.Value());
        EXPECT_EQ(0, g_released[1]);
    }
    EXPECT_EQ(1, g_released[1]);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(rounds / 10, g_released[10 + t]) << "thread " << t;
}

} // namespace
