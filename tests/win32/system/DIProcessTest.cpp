#include "di/DIProcess.h"

#include "common/CaseName.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// A variable of this process only, removed again when the test ends.
class DIProcessExpandTest : public testing::Test {
protected:
    void SetUp() override {
        name_ = "DITEST_EXPAND_" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(SetEnvironmentVariableA(name_.c_str(), "value"));
    }
    void TearDown() override { SetEnvironmentVariableA(name_.c_str(), nullptr); }

    std::string name_;
};

TEST_F(DIProcessExpandTest, ExpandsKnownReferencesOnly) {
    const std::string ref = "%" + name_ + "%";
    struct Case {
        std::string text;
        const char* expected;
    } const cases[] = {
        {ref, "value"},
        {"a" + ref + "b" + ref, "avaluebvalue"},
        {"%DITEST_NO_SUCH_VARIABLE%", "%DITEST_NO_SUCH_VARIABLE%"},
        {"100%", "100%"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, DIProcess::Expand(c.text.c_str()).data()) << c.text;
}

TEST_F(DIProcessExpandTest, LongExpansionIsWhole) {
    const std::string value(5000, 'v');
    ASSERT_TRUE(SetEnvironmentVariableA(name_.c_str(), value.c_str()));
    const RWCString expanded = DIProcess::Expand(("<%" + name_ + "%>").c_str());
    EXPECT_EQ("<" + value + ">", expanded.std());
}

TEST(DIProcessTest, ExpandOfNullIsEmpty) {
    EXPECT_TRUE(DIProcess::Expand(nullptr).isNull());
}

TEST(DIProcessTest, CommandLineIsTheProcessCommandLine) {
    const DICommandLine line = DIProcess::CommandLine();
    ASSERT_GE(line.Arguments(), 1u);
    EXPECT_NE(RW_NPOS, line[0].index("di_win32_tests"));
    EXPECT_EQ(DICommandLine(GetCommandLineA()).Arguments(), line.Arguments());
}

// A program that opts into the UTF-8 code page, where the system reports
// many sizes in UTF-16 units, fewer than the text's bytes: the expansion of
// a non-ASCII variable comes back whole, and so do the temporary and current
// directory, a temporary name and a temporary file in a directory named
// "Überprüfung ☃".
struct Utf8Case {
    const char* what;
    const char* part; // of di_utf8_probe
};

const Utf8Case kUtf8Cases[] = {
    {"expansion", "expand"},
    {"temporary files and directories", "files"},
};

class DIUtf8CodePageTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(DIUtf8CodePageTest, TextComesBackWhole) {
    const ditest::ChildResult probe =
        ditest::RunChild(ditest::ProgramBesideMe("di_utf8_probe.exe"),
                         std::string("di_utf8_probe ") + GetParam().part);
    if (probe.exitCode == 100)
        GTEST_SKIP() << "no UTF-8 code page here: " << probe.output;
    EXPECT_EQ(0u, probe.exitCode) << probe.output;
}

INSTANTIATE_TEST_SUITE_P(Parts, DIUtf8CodePageTest, testing::ValuesIn(kUtf8Cases),
                         ditest::CaseName());

} // namespace
