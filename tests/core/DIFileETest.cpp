#include "di/DIFileE.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(DIFileETest, OSErrorTableBoundaries) {
    // The first and last code of every range of the table.
    const unsigned long inside[] = {
        2,   6,   11,  12,  15,  27,  29,  30,  32,  34,  36,  38,  39,  52,  55,  57,  60,  62,
        64,  68,  70,  71,  80,  82,  85,  86,  88,  107, 108, 111, 114, 117, 123, 125, 131, 132,
        144, 145, 154, 161, 167, 170, 182, 183, 191, 193, 206, 208, 267, 995, 997, 999};
    // The neighbours of those ranges, and the far ends.
    const unsigned long outside[] = {
        0,   1,   7,   10,  13,  14,  28,  31,  35,  37,  40,   51,          56,  61,  63,
        69,  72,  79,  81,  83,  84,  87,  89,  106, 109, 110,  115,         116, 118, 122,
        126, 130, 133, 143, 146, 153, 155, 160, 162, 166, 168,  169,         171, 181, 184,
        190, 192, 194, 205, 207, 209, 266, 268, 994, 998, 1000, 0xFFFFFFFFul};
    for (unsigned long code : inside)
        EXPECT_EQ(DIFileE::os_failure, DIFileE::OSErrorToReason(code)) << code;
    for (unsigned long code : outside)
        EXPECT_EQ(-1, DIFileE::OSErrorToReason(code)) << code;
}

TEST(DIFileETest, ErrnoTableByName) {
    const int inside[] = {EPERM,  ENOENT, EIO,    EBADF,  EACCES,
                          EINVAL, ENFILE, EMFILE, ENOSPC, EDEADLOCK};
    const int outside[] = {0, EEXIST, ENOMEM, EAGAIN, ERANGE, -1};
    for (int value : inside)
        EXPECT_EQ(DIFileE::crt_failure, DIFileE::errnoToReason(value)) << value;
    for (int value : outside)
        EXPECT_EQ(-1, DIFileE::errnoToReason(value)) << value;
}

TEST(DIFileETest, ConstructionFromCodeOrReason) {
    struct Case {
        DIFileE made;
        int reason;
        unsigned long osError;
        const char* explanation;
    } const cases[] = {
        // A code of the table, without text.
        {DIFileE(2L, "f", 1, nullptr), DIFileE::os_failure, 2, ""},
        // ERROR_INVALID_PARAMETER is outside the table but still kept.
        {DIFileE(87L, "f", 1, "bad"), -1, 87, "bad"},
        // A reason carries no code.
        {DIFileE(DIFileE::status_unavailable, "f", 1, "C:\\x"), DIFileE::status_unavailable, 0,
         "C:\\x"},
        {DIFileE(DIFileE::read_only_file, "f", 1, nullptr), DIFileE::read_only_file, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reason, c.made.Reason()) << c.osError;
        EXPECT_EQ(c.osError, c.made.OSError());
        EXPECT_STREQ(c.explanation, c.made.Explanation());
    }
}

TEST(DIFileETest, SettingTheReason) {
    DIFileE e(5L, "f", 1, "first");
    e.Reason(DIFileE::status_unavailable);
    EXPECT_EQ(DIFileE::status_unavailable, e.Reason());
    EXPECT_EQ(0u, e.OSError());
    // No text of its own: DIE's fallback.
    EXPECT_STREQ("No reason given", e.Explanation());

    e.Reason(32L);
    EXPECT_EQ(DIFileE::os_failure, e.Reason());
    EXPECT_EQ(32u, e.OSError());
    e.Reason(87L);
    EXPECT_EQ(-1, e.Reason());
    EXPECT_EQ(87u, e.OSError());
    EXPECT_STREQ("Unknown exception", e.Explanation());
}

TEST(DIFileETest, CopyAndAssignment) {
    const DIFileE source(5L, "f", 1, "source");
    const DIFileE copy(source);
    EXPECT_EQ(5u, copy.OSError());
    EXPECT_STREQ("source", copy.Explanation());

    DIFileE target(32L, "f", 1, "target");
    target = DIFileE(DIFileE::status_unavailable, "f", 1, "assigned");
    EXPECT_EQ(DIFileE::status_unavailable, target.Reason());
    EXPECT_STREQ("assigned", target.Explanation());
    EXPECT_EQ(32u, target.OSError());
    target = source;
    EXPECT_EQ(DIFileE::os_failure, target.Reason());
    EXPECT_EQ(32u, target.OSError());
}

TEST(DIFileETest, CaughtAsDIE) {
    try {
        throw DIFileE(3L, __FILE__, __LINE__, nullptr);
    } catch (const DIE& e) {
        EXPECT_EQ(DIFileE::os_failure, e.Reason());
        ASSERT_NE(nullptr, dynamic_cast<const DIFileE*>(&e));
        EXPECT_EQ(3u, dynamic_cast<const DIFileE&>(e).OSError());
    }
}

} // namespace
