// System error texts in the user's language: Wine's message tables have
// German, French, Japanese, Russian and more, and the user's language comes
// from the Unix locale. The program's own run takes whatever locale it has;
// the entries di_utf8_error_message_<language> (CMakeLists.txt) run this test
// under a Japanese and a Russian locale and say which language to expect.
#include "support/Utf8Text.h"

#include "di/DINTErrorMessage.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// The system's text for code in the user's language, as UTF-8.
std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const std::string utf8 = ditest::Utf8(std::wstring(text ? text : L"", n));
    LocalFree(text);
    return utf8;
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

TEST(Utf8ErrorMessageTest, TextInTheUsersLanguageComesBackWhole) {
    const LANGID language = GetUserDefaultUILanguage();
    // set by the entries that run under a locale of their own: the language
    // identifier (hexadecimal) that locale gives
    if (const char* expected = std::getenv("DI_TEST_UI_LANGUAGE"))
        ASSERT_EQ(std::strtoul(expected, nullptr, 16), language) << "the locale did not take";
    else if (PRIMARYLANGID(language) == LANG_ENGLISH)
        GTEST_SKIP() << "the user's language is English: see di_utf8_error_message_<language>";
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                       ERROR_INVALID_PARAMETER}) {
        const std::string expected = SystemText(code);
        EXPECT_FALSE(IsAscii(expected)) << "code " << code << ": " << expected;
        EXPECT_EQ(expected, DINTErrorMessage(code).data()) << "code " << code;
    }
}

} // namespace
