#include "di/RWCString.h"
#include "di/RWTValOrderedVector.h"
#include "di/RWTValVector.h"

#include <gtest/gtest.h>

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
