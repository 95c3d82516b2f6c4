// DIProcess on POSIX systems: %NAME% references expanded from the
// environment by ExpandEnvironmentStringsA's rules, names matched exactly
// (the environment's names are case-sensitive here), and the process's own
// command line.
#include "di/DIProcess.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// One text and what must come out of it. Where a reference can't be resolved, expected equals
// text, percent signs included.
struct ExpandCase {
    const char* what;
    const char* text;
    const char* expected;
};

// DITEST_EXPAND_A is "value", DITEST_EXPAND_EMPTY is empty, DITEST_EXPAND_PCT
// is "%DITEST_EXPAND_A%", DITEST_EXPAND_UTF8 is "Überprüfung ☃" in UTF-8,
// DITEST_EXPAND_NOT is not set.
// clang-format off
const ExpandCase kExpandCases[] = {
    {"known", "%DITEST_EXPAND_A%", "value"},
    {"twice between text", "a%DITEST_EXPAND_A%b%DITEST_EXPAND_A%", "avaluebvalue"},
    {"unknown stays", "%DITEST_EXPAND_NOT%", "%DITEST_EXPAND_NOT%"},
    {"unknown then known", "%DITEST_EXPAND_NOT%%DITEST_EXPAND_A%", "%DITEST_EXPAND_NOT%value"},
    {"closing of an unknown opens nothing", "%DITEST_EXPAND_NOT%DITEST_EXPAND_A%",
     "%DITEST_EXPAND_NOT%DITEST_EXPAND_A%"},
    {"trailing percent", "100%", "100%"},
    {"lone percent before a name", "%DITEST_EXPAND_A", "%DITEST_EXPAND_A"},
    {"percent after a reference", "%DITEST_EXPAND_A%%", "value%"},
    {"empty name", "%%", "%%"},
    {"empty value", "<%DITEST_EXPAND_EMPTY%>", "<>"},
    {"a value is not expanded again", "%DITEST_EXPAND_PCT%", "%DITEST_EXPAND_A%"},
    {"names are case-sensitive", "%ditest_expand_a%", "%ditest_expand_a%"},
    {"a name with an equals sign", "%DITEST_EXPAND_A=value%", "%DITEST_EXPAND_A=value%"},
    {"blank inside a name", "%DITEST EXPAND%", "%DITEST EXPAND%"},
    {"UTF-8 value", "<%DITEST_EXPAND_UTF8%>", "<\xC3\x9C" "berpr\xC3\xBC" "fung \xE2\x98\x83>"},
    {"no reference", "plain text", "plain text"},
    {"empty", "", ""},
};
// clang-format on

class DIProcessExpandTest : public testing::TestWithParam<ExpandCase> {
protected:
    // Sets the variables the table relies on, replacing inherited ones, and removes the one that
    // must be unknown. The UTF-8 value is split into pieces because a hex escape runs on through
    // following hex digits: the "be" after \x9C would become part of it.
    void SetUp() override {
        ::setenv("DITEST_EXPAND_A", "value", 1);
        ::setenv("DITEST_EXPAND_EMPTY", "", 1);
        ::setenv("DITEST_EXPAND_PCT", "%DITEST_EXPAND_A%", 1);
        ::setenv("DITEST_EXPAND_UTF8",
                 "\xC3\x9C"
                 "berpr\xC3\xBC"
                 "fung \xE2\x98\x83",
                 1);
        ::unsetenv("DITEST_EXPAND_NOT");
    }
    // The environment belongs to the whole process, so variables left behind would reach the tests
    // that run later.
    void TearDown() override {
        ::unsetenv("DITEST_EXPAND_A");
        ::unsetenv("DITEST_EXPAND_EMPTY");
        ::unsetenv("DITEST_EXPAND_PCT");
        ::unsetenv("DITEST_EXPAND_UTF8");
    }
};

// Pairs of percent signs are taken from left to right. In "%DITEST_EXPAND_NOT%DITEST_EXPAND_A%"
// the second sign closes the unknown name and is used up, so the last one has no partner and the
// text stays as it is. With "%%" in the middle a new pair opens and the result ends in "value".
TEST_P(DIProcessExpandTest, Expands) {
    EXPECT_EQ(GetParam().expected, DIProcess::Expand(GetParam().text).std());
}

INSTANTIATE_TEST_SUITE_P(Table, DIProcessExpandTest, testing::ValuesIn(kExpandCases),
                         ditest::CaseName());

TEST(DIProcessTest, LongExpansionIsWhole) {
    // Two values of 50000 characters and four brackets make 100004, so a result cut at some fixed
    // buffer size would show in the comparison.
    const std::string value(50000, 'v');
    ::setenv("DITEST_EXPAND_LONG", value.c_str(), 1);
    // Compared only after the variable is removed, so the result must hold text of its own and not
    // point into the environment.
    const RWCString expanded = DIProcess::Expand("<%DITEST_EXPAND_LONG%><%DITEST_EXPAND_LONG%>");
    ::unsetenv("DITEST_EXPAND_LONG");
    EXPECT_EQ("<" + value + "><" + value + ">", expanded.std());
}

TEST(DIProcessTest, ExpandOfNullIsEmpty) {
    // A null text is accepted and gives an empty string, the same as the "empty" row of the table.
    EXPECT_TRUE(DIProcess::Expand(nullptr).isNull());
}

TEST(DIProcessTest, CommandLineIsTheProcessCommandLine) {
    const DICommandLine line = DIProcess::CommandLine();
    // Has to stop the test when it fails, as line[0] below needs at least one argument.
    ASSERT_GE(line.Arguments(), 1u);
    // Looks for the program's name anywhere in argument zero, since a directory may stand before
    // it depending on how the tests were started.
    EXPECT_NE(RW_NPOS, line[0].index("di_posix_system_tests"));
}

} // namespace
