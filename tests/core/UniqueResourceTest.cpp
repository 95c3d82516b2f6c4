#include "internal/UniqueResource.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A resource that is an int: 0 and -1 are empty; closes are recorded.
// A close of 13 fails.
std::vector<int> g_closed;

struct IntTraits {
    using pointer = int;
    struct ErrorKeeper {};
    static int Invalid() noexcept { return 0; }
    static bool IsValid(int v) noexcept { return v != 0 && v != -1; }
    static bool Close(int v) noexcept {
        g_closed.push_back(v);
        return v != 13;
    }
};
using Owned = di::detail::UniqueResource<IntTraits>;

class UniqueResourceTest : public ::testing::Test {
protected:
    void SetUp() override { g_closed.clear(); }
};

} // namespace

TEST_F(UniqueResourceTest, ClosesOnceWhenDestroyed) {
    { Owned owned(7); }
    EXPECT_EQ(g_closed, std::vector<int>{7});
}

TEST_F(UniqueResourceTest, EmptyValuesAreNeverClosed) {
    {
        Owned none;
        Owned invalid(-1);
        EXPECT_FALSE(none);
        EXPECT_FALSE(invalid);
    }
    EXPECT_TRUE(g_closed.empty());
}

TEST_F(UniqueResourceTest, ReleaseHandsOnWithoutClosing) {
    int handed = 0;
    {
        Owned owned(5);
        handed = owned.Release();
        EXPECT_FALSE(owned);
    }
    EXPECT_EQ(handed, 5);
    EXPECT_TRUE(g_closed.empty());
}

TEST_F(UniqueResourceTest, ResetAndMoveCloseWhatWasHeld) {
    Owned a(1);
    a.Reset(2);
    EXPECT_EQ(g_closed, std::vector<int>{1});
    Owned b(3);
    b = std::move(a);
    EXPECT_EQ(g_closed, (std::vector<int>{1, 3}));
    EXPECT_EQ(b.Get(), 2);
    EXPECT_FALSE(a);
    *b.Receive() = 4; // as a system call's out-parameter would
    EXPECT_EQ(g_closed, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(b.Get(), 4);
}

TEST_F(UniqueResourceTest, CloseReportsTheSystemsAnswerAndEmpties) {
    Owned ok(5), refused(13), none;
    EXPECT_TRUE(ok.Close());
    EXPECT_FALSE(refused.Close());
    EXPECT_TRUE(none.Close());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(refused);
    EXPECT_EQ(g_closed, (std::vector<int>{5, 13}));
}
