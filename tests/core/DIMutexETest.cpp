// DIMutexE: thrown with an empty explanation; each reason's default text.
#include "di/DIMutexE.h"

#include <gtest/gtest.h>

namespace {

TEST(DIMutexETest, ThrownWithoutText) {
    const DIMutexE e(DIMutexE::cannot_open, "f", 1);
    EXPECT_EQ(DIMutexE::cannot_open, e.Reason());
    EXPECT_STREQ("", e.Explanation());
}

TEST(DIMutexETest, DefaultTexts) {
    struct Case {
        int reason;
        const char* text;
    };
    const Case cases[] = {
        {DIMutexE::already_exists,
         "Cannot create a mutex since one already exists with the same name"},
        {DIMutexE::cannot_create, "Cannot create a mutex"},
        {DIMutexE::cannot_open, "Cannot open a mutex; no mutex exists with the supplied name"},
        {-1, "Unknown exception"}, // no text of its own: DIE's
        {7, "No reason given"},
    };
    for (const Case& c : cases) {
        DIMutexE e(DIMutexE::already_exists, "f", 1);
        DIE& base = e;
        base.Reason(c.reason);
        EXPECT_EQ(c.reason, e.Reason());
        EXPECT_STREQ(c.text, e.Explanation()) << c.reason;
    }
}

TEST(DIMutexETest, ReasonSetterAndCopies) {
    DIMutexE e(DIMutexE::already_exists, "f", 1);
    e.Reason(DIMutexE::cannot_create);
    EXPECT_STREQ("Cannot create a mutex", e.Explanation());
    DIMutexE copy(e);
    EXPECT_EQ(DIMutexE::cannot_create, copy.Reason());
    EXPECT_STREQ("Cannot create a mutex", copy.Explanation());
    DIMutexE assigned(DIMutexE::cannot_open, "g", 2);
    assigned = e;
    EXPECT_STREQ("Cannot create a mutex", assigned.Explanation());
}

} // namespace
