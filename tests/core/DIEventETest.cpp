// DIEventE: the translation of system error codes and the default texts.
#include "di/DIEventE.h"

#include <gtest/gtest.h>

namespace {

TEST(DIEventETest, SystemCodesTranslate) {
    struct Case {
        unsigned long code;
        int reason;
    };
    const Case cases[] = {
        {5, DIEventE::access_denied},         // ERROR_ACCESS_DENIED
        {6, DIEventE::uninitialized},         // ERROR_INVALID_HANDLE
        {111, DIEventE::name_too_long},       // ERROR_BUFFER_OVERFLOW
        {183, DIEventE::already_exists},      // ERROR_ALREADY_EXISTS
        {1211, DIEventE::name_has_backslash}, // ERROR_INVALID_EVENTNAME
        {0, -1},                              // unlisted codes have no reason
        {2, -1},
        {3, -1},
    };
    for (const Case& c : cases) {
        const DIEventE thrown(c.code, "f", 1, nullptr);
        EXPECT_EQ(c.reason, thrown.Reason()) << c.code;
        EXPECT_STREQ("", thrown.Explanation()) << c.code;
        DIEventE set(DIEventE::does_not_exist, "f", 1, nullptr);
        set.Reason(c.code);
        EXPECT_EQ(c.reason, set.Reason()) << c.code;
    }
}

TEST(DIEventETest, DefaultTexts) {
    struct Case {
        DIEventE::reason reason;
        const char* text;
    };
    const Case cases[] = {
        {DIEventE::access_denied, "Incorrect access for attempted operation"},
        {DIEventE::already_exists, "Attempt to create an event that already exists"},
        {DIEventE::does_not_exist, "Attempt to open an event that does not already exist"},
        {DIEventE::uninitialized, "Attempt to use an uninitialized event"},
        {DIEventE::name_has_backslash, "Event name contains a backslash (\\)"},
        {DIEventE::name_too_long, "Event name longer than MAX_PATH characters"},
    };
    for (const Case& c : cases) {
        DIEventE e(c.reason, "f", 1, "given");
        EXPECT_STREQ("given", e.Explanation());
        e.Reason(c.reason);
        EXPECT_STREQ(c.text, e.Explanation());
    }
    DIEventE unknown(999ul, "f", 1, nullptr);
    unknown.Explanation(nullptr);
    EXPECT_STREQ("Unknown exception", unknown.Explanation());
}

TEST(DIEventETest, PlainIntSetsTheReasonItself) {
    // An int is a reason, an unsigned long a system code to translate.
    DIEventE e(DIEventE::access_denied, "f", 1, nullptr);
    const int reason = 2;
    e.Reason(reason);
    EXPECT_EQ(DIEventE::does_not_exist, e.Reason());
    EXPECT_STREQ("Attempt to open an event that does not already exist", e.Explanation());
    e.Reason(4);
    EXPECT_EQ(DIEventE::name_has_backslash, e.Reason());
    e.Reason(2ul);
    EXPECT_EQ(-1, e.Reason()) << "system code 2 has no reason of its own";
    e.Reason(DIEventE::uninitialized);
    EXPECT_EQ(DIEventE::uninitialized, e.Reason());
}

TEST(DIEventETest, CopiesKeepReasonAndText) {
    const DIEventE e(DIEventE::uninitialized, "f", 1, "text");
    DIEventE copy(e);
    EXPECT_EQ(DIEventE::uninitialized, copy.Reason());
    EXPECT_STREQ("text", copy.Explanation());
    DIEventE assigned(183ul, "g", 2, nullptr);
    assigned = e;
    EXPECT_STREQ("text", assigned.Explanation());
}

} // namespace
