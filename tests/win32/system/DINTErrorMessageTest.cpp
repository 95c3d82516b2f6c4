#include "di/DINTErrorMessage.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

TEST(DINTErrorMessageTest, SystemTextWithItsLineBreak) {
    const std::string text = DINTErrorMessage(ERROR_FILE_NOT_FOUND).std();
    EXPECT_NE(std::string::npos, text.find("not found")) << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
}

TEST(DINTErrorMessageTest, CodeWithoutTextIsEmpty) {
    // The customer bit: no system message can have such a code.
    EXPECT_TRUE(DINTErrorMessage(0x2000FFFFul).isNull());
}

} // namespace
