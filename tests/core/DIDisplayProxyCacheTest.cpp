// The display hook is process-wide state, so its life is one test, in order.
#include "di/DIDisplayProxyCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> g_calls;

void Record(int value) {
    g_calls.push_back(value);
}

TEST(DIDisplayProxyCacheTest, RegisterCallAndClear) {
    EXPECT_EQ(0, __DisplayProxyCache(5)); // nothing registered yet

    EXPECT_EQ(1, __RegisterDisplayProxyCache(1, Record));
    EXPECT_EQ(1, __DisplayProxyCache(5));
    EXPECT_EQ(std::vector<int>{5}, g_calls);

    EXPECT_EQ(1, __RegisterDisplayProxyCache(0, Record));
    EXPECT_EQ(0, __DisplayProxyCache(6));

    EXPECT_EQ(1, __RegisterDisplayProxyCache(1, Record));
    EXPECT_EQ(1, __RegisterDisplayProxyCache(2, Record)); // only 1 enables
    EXPECT_EQ(0, __DisplayProxyCache(7));

    EXPECT_EQ(1, __RegisterDisplayProxyCache(1, nullptr)); // enabled, nothing to call
    EXPECT_EQ(0, __DisplayProxyCache(8));
    EXPECT_EQ(std::vector<int>{5}, g_calls);
}

} // namespace
