#include "di/DIRegKeyE.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

namespace {

struct StatusCase {
    const char* what;
    long status;
    int reason;
    const char* explanation;
};

// Every throw of the registry builds the exception from a platform status.
const StatusCase kStatusCases[] = {
    {"file not found", 2, DIRegKeyE::invalid_subkey_name,
     "Invalid subkey name for the given parent key"},
    {"bad path name", 161, DIRegKeyE::invalid_subkey_name,
     "Invalid subkey name for the given parent key"},
    {"access denied", 5, DIRegKeyE::access_denied,
     "You don't have sufficient access rights for the desired operation"},
    {"invalid handle", 6, DIRegKeyE::invalid_parent_key, "Invalid parent key"},
    {"invalid parameter has no reason", 87, -1, "Unknown exception"}, // no reason of its own
    {"success has no reason", 0, -1, "Unknown exception"},
};

class DIRegKeyEStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(DIRegKeyEStatusTest, StatusGivesReasonAndItsDefaultText) {
    const StatusCase& c = GetParam();
    const DIRegKeyE e("f", 1, c.status, nullptr);
    EXPECT_EQ(c.reason, e.Reason());
    EXPECT_STREQ(c.explanation, e.Explanation());
}

INSTANTIATE_TEST_SUITE_P(Statuses, DIRegKeyEStatusTest, testing::ValuesIn(kStatusCases),
                         ditest::CaseName());

TEST(DIRegKeyETest, StatusWithExplanationKeepsReasonAndTakesText) {
    const DIRegKeyE e("f", 1, 5, "no way");
    EXPECT_EQ(DIRegKeyE::access_denied, e.Reason());
    EXPECT_STREQ("no way", e.Explanation());
}

TEST(DIRegKeyETest, ReasonConstructorWithoutTextLeavesItEmptyUntilAReasonIsSet) {
    DIRegKeyE e(DIRegKeyE::invalid_parent_key, "f", 1, nullptr);
    EXPECT_EQ(DIRegKeyE::invalid_parent_key, e.Reason());
    EXPECT_STREQ("", e.Explanation());
    e.Reason(DIRegKeyE::invalid_subkey_name);
    EXPECT_STREQ("Invalid subkey name for the given parent key", e.Explanation());
}

TEST(DIRegKeyETest, CaughtAsDIEWithItsOwnDefaults) {
    try {
        throw DIRegKeyE("f", 1, 6, nullptr);
    } catch (DIE& e) {
        EXPECT_EQ(DIRegKeyE::invalid_parent_key, e.Reason());
        e.Explanation(nullptr);
        EXPECT_STREQ("Invalid parent key", e.Explanation());
    }
}

TEST(DIRegKeyETest, CopyKeepsReasonAndText) {
    const DIRegKeyE e("f", 1, 2, nullptr);
    DIRegKeyE copy(DIRegKeyE::access_denied, "g", 2, "other");
    copy = e;
    EXPECT_EQ(DIRegKeyE::invalid_subkey_name, copy.Reason());
    EXPECT_STREQ(e.Explanation(), copy.Explanation());
}

} // namespace
