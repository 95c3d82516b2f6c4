#include "di/RWCString.h"
#include "di/RWTValOrderedVector.h"
#include "di/RWTValVector.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(RWTValOrderedVectorTest, KeepsInsertionOrderAndInsertsAtPositions) {
    RWTValOrderedVector<RWCString> v;
    v.append("b");
    v.append("d");
    v.insertAt(0, "a");
    v.insertAt(2, "c");
    v.insertAt(4, "e"); // at the end: appends
    ASSERT_EQ(5u, v.entries());
    const char* expected[] = {"a", "b", "c", "d", "e"};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(RWCString(expected[i]), v[i]);
    EXPECT_EQ(2u, v.index("c"));
    EXPECT_EQ(RWCString("c"), v.removeAt(2));
    EXPECT_EQ(4u, v.entries());
}

TEST(RWTValOrderedVectorTest, PositionsOutsideThrowAndChangeNothing) {
    RWTValOrderedVector<int> v;
    v.append(1);
    EXPECT_THROW(v[1], RWBoundsErr);
    EXPECT_THROW(v.insertAt(2, 5), RWBoundsErr);
    EXPECT_THROW(v.removeAt(1), RWBoundsErr);
    EXPECT_EQ(1u, v.entries());
    try {
        v[7];
        FAIL();
    } catch (const RWBoundsErr& e) {
        EXPECT_STREQ("[INDEXERR] Index (7) out of range [0->1)", e.what());
    }
}

// emplace makes the value from its arguments in its place; a constructor
// that throws leaves the vector as it was.
TEST(RWTValOrderedVectorTest, EmplaceMakesTheValueInPlace) {
    RWTValOrderedVector<RWCString> v;
    v.append("first");
    v.emplace("a\0bc", 4u);
    v.emplace('x', 3u);
    ASSERT_EQ(3u, v.entries());
    EXPECT_EQ(RWCString("a\0bc", 4), v[1]);
    EXPECT_EQ(RWCString("xxx"), v[2]);

    struct Refusing {
        explicit Refusing(int value) : value(value) {
            if (value < 0)
                throw std::invalid_argument("negative");
        }
        int value;
    };
    RWTValOrderedVector<Refusing> refusing(1);
    refusing.emplace(1);
    EXPECT_THROW(refusing.emplace(-1), std::invalid_argument);
    ASSERT_EQ(1u, refusing.entries());
    EXPECT_EQ(1, refusing[0].value);
}

TEST(RWTValOrderedVectorTest, CopiesAreDeep) {
    RWTValOrderedVector<RWCString> a;
    a.append("x");
    RWTValOrderedVector<RWCString> b(a);
    b[0] = "y";
    EXPECT_EQ(RWCString("x"), a[0]);
    EXPECT_GE(RWTValOrderedVector<int>().capacity(), 64u);
}

TEST(RWTValVectorTest, FixedLengthResizableChecked) {
    RWTValVector<int> v(3, 7);
    EXPECT_EQ(3u, v.length());
    EXPECT_EQ(7, v[2]);
    v.reshape(5);
    EXPECT_EQ(7, v[2]);
    EXPECT_EQ(0, v[4]);
    try {
        v[5];
        FAIL();
    } catch (const RWBoundsErr& e) {
        EXPECT_STREQ("[INDEX] Index (5) out of range [0->5)", e.what());
    }
}

} // namespace
