#include "internal/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>

using di::detail::OnScopeExit;

TEST(ScopeExit, RunsOnEveryWayOutOfTheScope) {
    int runs = 0;
    {
        auto undo = OnScopeExit([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    try {
        auto undo = OnScopeExit([&] { ++runs; });
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(runs, 2);
}

TEST(ScopeExit, ReleasedKeepsTheWork) {
    int runs = 0;
    {
        auto undo = OnScopeExit([&] { ++runs; });
        undo.Release();
    }
    EXPECT_EQ(runs, 0);
}
