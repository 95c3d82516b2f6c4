// ditool takes its arguments as the system splits every program's command
// line: a value and a name written with `reg set` come back from `reg get`
// byte for byte, whatever backslashes, quotes, blanks and characters they
// hold, and the registry holds exactly them.
#include "DitoolRun.h"
#include "common/CaseName.h"
#include "support/RegistryTest.h"
#include "support/Utf8Text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

struct ArgumentCase {
    const char* what;
    std::string name;
    std::string value;
};

class DitoolArgumentsTest : public ditest::RegistryTest,
                            public testing::WithParamInterface<ArgumentCase> {};

TEST_P(DitoolArgumentsTest, SetThenGetGivesThemBackByteForByte) {
    const ArgumentCase& c = GetParam();
    const std::string key = "HKCU\\" + Path();
    const ditest::Outcome set =
        ditest::DitoolUtf8("reg set " + ditest::CommandLineOf({key, c.name, c.value, "--sz"}));
    ASSERT_EQ(0u, set.exitCode) << set.errors;

    // stored as given, in UTF-16
    std::wstring stored(1024, L'\0');
    DWORD size = static_cast<DWORD>(stored.size() * sizeof(wchar_t));
    DWORD type = REG_NONE;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(Raw(), ditest::Wide(c.name).c_str(), nullptr, &type,
                                              reinterpret_cast<BYTE*>(&stored[0]), &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    stored.resize(size / sizeof(wchar_t));
    EXPECT_EQ(ditest::Wide(c.value) + L'\0', stored);

    const ditest::Outcome get =
        ditest::DitoolUtf8("reg get " + ditest::CommandLineOf({key, c.name, "--json"}));
    ASSERT_EQ(0u, get.exitCode) << get.errors;
    const nlohmann::json json = ditest::JsonOf(get);
    EXPECT_EQ(c.name, json.value("name", std::string("?")));
    EXPECT_EQ(c.value, json.value("data", std::string("?")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolArgumentsTest,
    testing::Values(ArgumentCase{"trailing backslash", "Dir", "C:\\Program Files\\Widget\\"},
                    ArgumentCase{"escaped quote", "Quote", "a\\\"b"},
                    ArgumentCase{"two backslashes before a quote", "Quote", "a\\\\\"b"},
                    ArgumentCase{"name ending with a backslash", "sub\\", "x"},
                    ArgumentCase{"only backslashes", "Slashes", "\\\\"},
                    ArgumentCase{"quotes inside", "Say", "say \"hi\" now"},
                    ArgumentCase{"blanks around", " padded ", "  both  "},
                    ArgumentCase{"tab inside", "Tab", "a\tb"},
                    ArgumentCase{"empty value", "Empty", ""},
                    ArgumentCase{"UNC path", "Share", "\\\\server\\share\\"},
                    ArgumentCase{"shell characters", "Shell", "100% ^&|<> !x!"},
                    ArgumentCase{"non ASCII", "Grüße 日本", "Ωλ ж 日本語 \xF0\x9F\x98\x80\\"}),
    ditest::CaseName());

// `args TEXT` splits TEXT with DICommandLine's rules, which is what it shows,
// while ditool's own arguments came through the system's rules.
TEST(DitoolArguments, ArgsTextKeepsTheLibrarysRules) {
    // the system would split the text into p, a\ and b
    const ditest::Outcome run = ditest::Ditool(ditest::CommandLineOf({"args", "p \"a\\\\\" b"}));
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ(0u, run.output.find("0: [p]\n1: [a\\\\]\n2: [b]\n")) << run.output;
}

} // namespace
