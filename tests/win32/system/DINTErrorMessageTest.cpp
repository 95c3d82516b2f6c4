#include "di/DINTErrorMessage.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The system's own text for code in the user's language, as the ANSI code
// page writes it (empty when there is none).
std::string SystemText(DWORD code) {
    wchar_t* wide = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
    std::string text;
    const int size =
        n ? WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(n), nullptr, 0, nullptr, nullptr)
          : 0;
    if (size > 0) {
        text.resize(size);
        WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(n), &text[0], size, nullptr, nullptr);
    }
    LocalFree(wide);
    return text;
}

TEST(DINTErrorMessageTest, SystemTextWithItsLineBreak) {
    // The text is in the user's language, which Wine takes from the Unix
    // locale: the words are checked under English only.
    const std::string text = DINTErrorMessage(ERROR_FILE_NOT_FOUND).std();
    EXPECT_EQ(SystemText(ERROR_FILE_NOT_FOUND), text);
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH)
        EXPECT_NE(std::string::npos, text.find("not found")) << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
}

TEST(DINTErrorMessageTest, CodeWithoutTextIsEmpty) {
    // The customer bit: no system message can have such a code.
    EXPECT_TRUE(DINTErrorMessage(0x2000FFFFul).isNull());
}

} // namespace
