// The conversion of a caller's path for the wide calls: short paths pass as
// given, long ones become absolute with the \\?\ prefix, whole.
#include "common/CaseName.h"

#include "internal/LongPath.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

std::wstring CurrentDirectory() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    return std::wstring(buffer, n < MAX_PATH ? n : 0);
}

wchar_t AnsiLetter(char c) {
    wchar_t wide = 0;
    MultiByteToWideChar(CP_ACP, 0, &c, 1, &wide, 1);
    return wide;
}

struct LongPathCase {
    const char* what;
    std::string path;
    std::wstring expected;
};

class LongPathTest : public testing::TestWithParam<LongPathCase> {};

TEST_P(LongPathTest, Converts) {
    std::wstring result = L"unchanged";
    ASSERT_TRUE(di::detail::LongPath(GetParam().path.c_str(), result));
    EXPECT_TRUE(GetParam().expected == result) << GetParam().path;
}

const std::string a200(200, 'a'), b100(100, 'b');
const std::wstring wa200(200, L'a'), wb100(100, L'b');
const std::string at248 = "C:\\" + std::string(245, 'x'), at249 = at248 + "y";

INSTANTIATE_TEST_SUITE_P(
    Paths, LongPathTest,
    testing::Values(LongPathCase{"bare name", "kernel32.dll", L"kernel32.dll"},
                    LongPathCase{"short relative", "a\\..\\b/c.dll", L"a\\..\\b/c.dll"},
                    LongPathCase{"248 characters as given", at248,
                                 std::wstring(at248.begin(), at248.end())},
                    LongPathCase{"249 characters prefixed", at249,
                                 L"\\\\?\\" + std::wstring(at249.begin(), at249.end())},
                    LongPathCase{"long absolute", "C:\\" + a200 + "\\" + b100,
                                 L"\\\\?\\C:\\" + wa200 + L"\\" + wb100},
                    LongPathCase{"long with slashes and dots", "C:/" + a200 + "/./z/../" + b100,
                                 L"\\\\?\\C:\\" + wa200 + L"\\" + wb100},
                    LongPathCase{"long share", "\\\\server\\share\\" + a200 + "\\" + b100,
                                 L"\\\\?\\UNC\\server\\share\\" + wa200 + L"\\" + wb100},
                    LongPathCase{"long relative", a200 + "\\" + b100,
                                 L"\\\\?\\" + CurrentDirectory() + L"\\" + wa200 + L"\\" + wb100},
                    LongPathCase{"already prefixed", "\\\\?\\C:\\" + a200 + "/./" + b100,
                                 L"\\\\?\\C:\\" + wa200 + L"/./" + wb100},
                    LongPathCase{"device", "\\\\.\\NUL", L"\\\\.\\NUL"},
                    // a letter outside ASCII, one byte of this program's legacy code page
                    LongPathCase{"long ANSI text", "C:\\" + std::string(300, '\xE9'),
                                 L"\\\\?\\C:\\" + std::wstring(300, AnsiLetter('\xE9'))}),
    ditest::CaseName());

TEST(LongPathFailureTest, NoPathLeavesTheResult) {
    std::wstring result = L"unchanged";
    EXPECT_FALSE(di::detail::LongPath(nullptr, result));
    EXPECT_TRUE(result == L"unchanged");
}

} // namespace
