// The program runs under UTF-8 as its ANSI code page, or none of its tests
// means anything: every test fails at once when the manifest did not take.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

class Utf8CodePage : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP())
            << "the program's manifest did not make UTF-8 its code page";
    }
};

const testing::Environment* const kCodePage = testing::AddGlobalTestEnvironment(new Utf8CodePage);

TEST(Utf8CodePageTest, AnsiCallsSpeakUtf8) {
    EXPECT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
    // An "A" call takes the bytes as UTF-8: a name set through it reads back
    // through the "W" call as the characters meant.
    ASSERT_TRUE(SetEnvironmentVariableA("DI_UTF8_PROBE", "Grüß 日"));
    wchar_t wide[16] = {};
    ASSERT_EQ(6u, GetEnvironmentVariableW(L"DI_UTF8_PROBE", wide, 16));
    EXPECT_EQ(std::wstring(L"Gr\u00fc\u00df \u65e5"), wide);
    SetEnvironmentVariableA("DI_UTF8_PROBE", nullptr);
}

} // namespace
