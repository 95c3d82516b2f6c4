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

// An argument that is not well-formed UTF-16 is refused before anything is
// done: converted, its unpaired surrogate would become U+FFFD and name the
// key beside it, X<U+FFFD>, which every command here must leave as it is.
struct IllFormedCase {
    const char* what;
    const wchar_t* arguments; ///< {bad}: KEY\X<U+D800>; {twin}: KEY\X<U+FFFD>; {file}
    int argument;             ///< which argument the message names
};

class DitoolIllFormedTest : public ditest::RegistryTest,
                            public testing::WithParamInterface<IllFormedCase> {
protected:
    void SetUp() override {
        ditest::RegistryTest::SetUp();
        HKEY twin = nullptr, below = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(Raw(), kTwin, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &twin, nullptr));
        const wchar_t data[] = L"keep";
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(twin, L"v", 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(data), sizeof data));
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(twin, L"below", 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &below, nullptr));
        RegCloseKey(below);
        RegCloseKey(twin);
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
        file_ = std::wstring(temp) + L"ditool-ill-formed-" +
                std::to_wstring(GetCurrentProcessId()) + L".reg";
        const char reg[] = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\DITest\\Nowhere]\r\n"
                           "\"v\"=\"imported\"\r\n\"w\"=\"new\"\r\n";
        const HANDLE out = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, out);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(out, reg, sizeof reg - 1, &written, nullptr));
        CloseHandle(out);
    }
    void TearDown() override {
        DeleteFileW(file_.c_str());
        DeleteFileW((file_ + L".out").c_str());
        ditest::RegistryTest::TearDown();
    }

    /// The case's arguments with the key paths and the file put in.
    std::wstring Arguments(const wchar_t* pattern) const {
        const std::wstring key = ditest::Wide("HKCU\\" + Path());
        std::wstring line = pattern;
        const std::pair<std::wstring, std::wstring> fills[] = {
            {L"{bad}", key + L"\\X" + wchar_t(0xD800)},
            {L"{twin}", key + L"\\" + kTwin},
            {L"{file}", file_}};
        for (const auto& fill : fills)
            for (std::size_t at; (at = line.find(fill.first)) != std::wstring::npos;)
                line.replace(at, fill.first.size(), fill.second);
        return line;
    }

    static constexpr const wchar_t* kTwin = L"X\uFFFD";
    std::wstring file_;
};

TEST_P(DitoolIllFormedTest, IsRefusedAndNothingChanges) {
    const IllFormedCase& c = GetParam();
    const ditest::Outcome run = ditest::DitoolWide(Arguments(c.arguments));
    EXPECT_EQ(2u, run.exitCode) << run.output << run.errors;
    EXPECT_EQ("", run.output);
    EXPECT_EQ(0u, run.errors.find("ditool: argument " + std::to_string(c.argument) +
                                  " is not well-formed UTF-16"))
        << run.errors;

    // the twin is as it was: its value, its subkey, nothing beside it
    HKEY twin = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(Raw(), kTwin, 0, KEY_READ, &twin));
    DWORD subkeys = 0, values = 0;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryInfoKeyW(twin, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr));
    wchar_t data[16] = {};
    DWORD size = sizeof data - sizeof data[0];
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(twin, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size));
    RegCloseKey(twin);
    EXPECT_EQ(1u, subkeys);
    EXPECT_EQ(1u, values);
    EXPECT_EQ(std::wstring(L"keep"), data);
    DWORD beside = 0;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryInfoKeyW(Raw(), nullptr, nullptr, nullptr, &beside, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1u, beside);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((file_ + L".out").c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DitoolIllFormedTest,
    testing::Values(IllFormedCase{"delete tree", L"reg delete --tree \"{bad}\"", 4},
                    IllFormedCase{"delete key", L"reg delete \"{bad}\"", 3},
                    IllFormedCase{"delete value", L"reg delete \"{bad}\" v", 3},
                    IllFormedCase{"delete value by its name", L"reg delete \"{twin}\" v\xD800", 4},
                    IllFormedCase{"set", L"reg set \"{bad}\" v new --sz", 3},
                    IllFormedCase{"get", L"reg get \"{bad}\" v", 3},
                    IllFormedCase{"list", L"reg list \"{bad}\"", 3},
                    IllFormedCase{"export", L"reg export \"{bad}\" \"{file}.out\"", 3},
                    IllFormedCase{"import as", L"reg import \"{file}\" --as \"{bad}\"", 5},
                    IllFormedCase{"url", L"url http://example.com/\xDC00", 2},
                    IllFormedCase{"subst", L"subst \"a\xD800\"", 2},
                    IllFormedCase{"surrogates swapped", L"args \"\xDC00\xD800\"", 2}),
    ditest::CaseName());

// With --json before the argument, the refusal is a JSON object on stderr.
TEST(DitoolIllFormed, RefusalIsJsonWhenAskedFor) {
    const std::wstring bad = std::wstring(L"http://example.com/") + wchar_t(0xD800);
    const ditest::Outcome run = ditest::DitoolWide(L"--json url " + bad);
    EXPECT_EQ(2u, run.exitCode) << run.errors;
    EXPECT_EQ("", run.output);
    nlohmann::json error;
    ASSERT_NO_THROW(error = nlohmann::json::parse(run.errors)) << run.errors;
    EXPECT_EQ(2, error.value("code", 0));
    EXPECT_NE(std::string::npos,
              error.value("error", std::string()).find("argument 3 is not well-formed UTF-16"))
        << run.errors;
}

// A well-formed pair of surrogates is a character like any other.
TEST(DitoolIllFormed, SurrogatePairIsACharacter) {
    const ditest::Outcome run = ditest::DitoolWide(L"args \"a\xD83D\xDE00\"");
    EXPECT_EQ(0u, run.exitCode) << run.errors;
    EXPECT_EQ(0u, run.output.find("0: [a\xF0\x9F\x98\x80]\n")) << run.output;
}

} // namespace
