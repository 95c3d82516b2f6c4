#include "di/DINetE.h"

#include <gtest/gtest.h>

namespace {

TEST(DINetETest, TranslatesEachNetworkException) {
    struct Case {
        DINetE made;
        DINetE::reason reason;
        const char* text;
        int error;
    } const cases[] = {
        {DINetE(RWSockBadAddressFormat(), "f", 1), DINetE::bad_address_format,
         "Bad string input for an address component", 0},
        {DINetE(RWInetHostNotFound("alpha"), "f", 1), DINetE::host_not_found,
         "Unable to locate the host address: alpha", 0},
        {DINetE(RWNetNoChannel(), "f", 1), DINetE::no_channel,
         "Attempted to use an uninitialized portal", 0},
        {DINetE(RWNetInvalidSocket(), "f", 1), DINetE::invalid_socket,
         "Attempted to use an uninitialized socket", 0},
        {DINetE(RWNetCantRecv(), "f", 1), DINetE::cant_recv, "recv failed", 0},
        {DINetE(RWNetSelectException(4), "f", 1), DINetE::select_failed, "select failed", 4},
        {DINetE(RWNetCantSend(), "f", 1), DINetE::cant_send, "send failed", 0},
        {DINetE(RWInetServiceNotFound("beta"), "f", 1), DINetE::service_not_found,
         "Unable to locate the service information: beta", 0},
        {DINetE(RWSockErr(7), "f", 1), DINetE::socket_error, "Communications error", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reason, c.made.Reason()) << c.text;
        EXPECT_STREQ(c.text, c.made.Explanation());
        EXPECT_EQ(c.error, c.made.ErrorNumber()) << c.text;
    }
}

TEST(DINetETest, CopyKeepsErrorNumberAndReasonClearsIt) {
    const DINetE original(RWSockErr(7), "f", 1);
    DINetE copy(original);
    EXPECT_EQ(7, copy.ErrorNumber());
    copy.Reason(DINetE::cant_send);
    EXPECT_EQ(0, copy.ErrorNumber());
    EXPECT_STREQ("send failed", copy.Explanation());
}

TEST(DINetETest, AssignmentLeavesTheTargetsErrorNumber) {
    DINetE target(RWNetSelectException(3), "f", 1);
    target = DINetE(RWSockErr(7), "f", 1);
    EXPECT_EQ(DINetE::socket_error, target.Reason());
    EXPECT_EQ(3, target.ErrorNumber());
}

TEST(DINetETest, DefaultTextsAndFallbacks) {
    DINetE e(DINetE::connection_reset, "f", 1, nullptr);
    EXPECT_STREQ("", e.Explanation());
    e.Explanation(nullptr);
    EXPECT_STREQ("Connection reset by peer", e.Explanation());
    e.Reason(-1);
    EXPECT_STREQ("Unknown exception", e.Explanation());
    e.Reason(10);
    EXPECT_STREQ("No reason given", e.Explanation());
}

TEST(DINetETest, CaughtAsDIE) {
    try {
        throw DINetE(RWInetHostNotFound("gamma"), __FILE__, __LINE__);
    } catch (const DIE& e) {
        EXPECT_EQ(DINetE::host_not_found, e.Reason());
        EXPECT_STREQ("Unable to locate the host address: gamma", e.Explanation());
    }
}

} // namespace
