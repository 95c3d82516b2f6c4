// The command-line syntax by characters of a code page: batch files known by
// the name the system resolves, double-byte characters whose second byte is
// 0x5C kept whole when quoting and parsing, and cmd.exe's line limit, counted
// in UTF-16 units.
#include "internal/CommandLineSyntax.h"

#include "di/DICommandLineE.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using di::detail::CodePageRule;

// The lead bytes of code page 932 (Shift-JIS).
bool IsShiftJisLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

const CodePageRule kShiftJis = CodePageRule::DoubleByte(&IsShiftJisLead);
const CodePageRule kUtf8 = CodePageRule::Utf8();

// 表 in code page 932: its second byte is a backslash.
const std::string kHyo = "\x95\x5c";

RWTValOrderedVector<RWCString> vectorOf(const Args& arguments) {
    RWTValOrderedVector<RWCString> out;
    for (const std::string& a : arguments)
        out.append(RWCString(a.data(), static_cast<unsigned>(a.size())));
    return out;
}

Args parsed(const std::string& text, const CodePageRule& rule) {
    RWTValOrderedVector<RWCString> arguments;
    di::detail::ParseCommandLine(RWCString(text.data(), static_cast<unsigned>(text.size())), rule,
                                 arguments);
    Args out;
    for (unsigned i = 0; i < arguments.entries(); ++i)
        out.emplace_back(arguments(i).data(), arguments(i).length());
    return out;
}

std::string quoted(const Args& arguments, const CodePageRule& rule) {
    return di::detail::QuoteCommandLine(vectorOf(arguments), rule).std();
}

struct NameCase {
    const char* what;
    std::string program;
    bool batch;
};

class BatchFileNameTest : public testing::TestWithParam<NameCase> {};

// Windows resolves the name before it looks at the extension: the segments
// . and .., both separators, trailing dots and blanks of each segment and
// the default stream's name.
TEST_P(BatchFileNameTest, IsKnownByTheNameTheSystemRuns) {
    const NameCase& c = GetParam();
    const RWCString program(c.program.data(), static_cast<unsigned>(c.program.size()));
    EXPECT_EQ(c.batch, di::detail::NamesBatchFile(program, kShiftJis)) << c.program;
    if (c.program.find('\x95') == std::string::npos) {
        EXPECT_EQ(c.batch, di::detail::NamesBatchFile(program, kUtf8)) << c.program;
    }
}

const NameCase kNames[] = {
    {"plain", "C:\\t\\probe.bat", true},
    {"dot_segment", "C:\\t\\probe.bat\\.", true},
    {"slash_dot", "C:\\t\\probe.bat/.", true},
    {"two_dot_segments", "C:\\t\\probe.bat\\.\\.", true},
    {"down_and_up", "C:\\t\\probe.bat\\sub\\..", true},
    {"up_from_elsewhere", "C:\\t\\x.exe\\..\\probe.bat", true},
    {"slashes", "C:/t/probe.bat", true},
    {"default_stream", "C:\\t\\probe.bat::$DATA", true},
    {"default_stream_any_case", "C:\\t\\probe.cmd::$data", true},
    {"default_stream_then_dot", "C:\\t\\probe.bat::$DATA\\.", true},
    {"upper_case", "PROBE.BAT", true},
    {"mixed_case", "probe.CmD", true},
    {"trailing_dots_and_blanks", "probe.bat. .", true},
    {"trailing_dots_then_dot_segment", "probe.bat. \\.", true},
    {"trailing_dots_of_a_directory", "C:\\t. \\probe.bat", true},
    {"double_byte_directory", "C:\\" + kHyo + "\\probe.bat", true},
    {"up_past_it", "C:\\t\\probe.bat\\..", false},
    {"file_below_it", "C:\\t\\probe.bat\\x", false},
    {"named_stream", "C:\\t\\probe.bat:x", false},
    {"other_extension", "C:\\t\\probe.exe\\.", false},
    {"longer_extension", "probe.batch", false},
    {"up_to_an_exe", "C:\\t\\probe.bat\\sub\\..\\..\\x.exe", false},
    // 表 ends in 0x5C, which is no separator: the name is x.bat\表
    {"double_byte_name_below_it", "x.bat\\" + kHyo + "..", false},
    {"empty", "", false},
    {"separators_only", "\\/.\\..", false},
};

INSTANTIATE_TEST_SUITE_P(Names, BatchFileNameTest, testing::ValuesIn(kNames), ditest::CaseName());

// Every name form gets cmd.exe's quoting, so x&ver>pwned.txt stays text.
TEST(CommandLineSyntaxTest, EveryBatchNameFormIsQuotedForCmd) {
    for (const char* program : {"C:\\t\\probe.bat\\.", "C:\\t\\probe.bat\\.\\.",
                                "C:\\t\\probe.bat\\sub\\..", "C:\\t\\probe.bat::$DATA"}) {
        const std::string line = quoted({program, "x&ver>pwned.txt"}, kUtf8);
        const bool plain = std::strchr(program, '$') == nullptr;
        EXPECT_EQ((plain ? std::string(program) : "\"" + std::string(program) + "\"") +
                      " \"x&ver>pwned.txt\"",
                  line);
        EXPECT_THROW(quoted({program, "%PATH%"}, kUtf8), DICommandLineE) << program;
    }
    EXPECT_EQ("\"C:\\t\\probe.bat/.\" \"x&ver>pwned.txt\"",
              quoted({"C:\\t\\probe.bat/.", "x&ver>pwned.txt"}, kUtf8));
}

struct DoubleByteCase {
    const char* what;
    Args arguments;
    std::string line;
};

class DoubleByteQuotingTest : public testing::TestWithParam<DoubleByteCase> {};

// A character whose second byte is 0x5C is no backslash: it neither escapes
// the quote after it nor is doubled before the closing quote, and the
// parser takes it whole, so the line gives back the arguments it was made of.
TEST_P(DoubleByteQuotingTest, KeepsCharactersWhole) {
    const DoubleByteCase& c = GetParam();
    EXPECT_EQ(c.line, quoted(c.arguments, kShiftJis));
    EXPECT_EQ(c.arguments.size(), parsed(c.line, kShiftJis).size()) << c.line;
}

const DoubleByteCase kDoubleByte[] = {
    {"quote_after_it", {"p", kHyo + "\" --evil"}, "p \"" + kHyo + "\\\" --evil\""},
    {"before_the_closing_quote", {"p", "a " + kHyo, "b"}, "p \"a " + kHyo + "\" b"},
    {"with_real_backslashes", {"p", "a " + kHyo + "\\"}, "p \"a " + kHyo + "\\\\\""},
    {"unquoted", {"p", kHyo, kHyo + "x"}, "p " + kHyo + " " + kHyo + "x"},
};

INSTANTIATE_TEST_SUITE_P(ShiftJis, DoubleByteQuotingTest, testing::ValuesIn(kDoubleByte),
                         ditest::CaseName());

// A lead byte without its second byte is no character: written before the
// backslash that escapes a quote, the system would read the two as one
// character and the quote as the end of the argument.
TEST(CommandLineSyntaxTest, LoneLeadByteIsRefused) {
    const Args cases[] = {
        {"p", "\x95\"x y"}, {"p", "a \x95"}, {"p", "\x95 x"}, {"C:\\t\\run.bat", "\x95"}};
    for (const Args& arguments : cases) {
        try {
            const std::string line = quoted(arguments, kShiftJis);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const DICommandLineE& e) {
            EXPECT_EQ(DICommandLineE::invalid_command_line, e.Reason()) << arguments[1];
            EXPECT_NE(nullptr, std::strstr(e.Explanation(), "code page")) << e.Explanation();
        }
        // Under UTF-8 the byte is written as it is: it joins nothing.
        EXPECT_NO_THROW(quoted(arguments, kUtf8)) << arguments[1];
    }
}

// Where the code page lacks a pair (0x5C is no second byte in 949), the
// system may split it into two characters, the second a backslash: such
// bytes are refused rather than quoted by a guess.
bool IsUhcLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}
bool IsUhcCharacter(unsigned char, unsigned char trail) {
    return (trail >= 0x41 && trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) || trail >= 0x81;
}

TEST(CommandLineSyntaxTest, PairTheCodePageLacksIsRefused) {
    const CodePageRule uhc = CodePageRule::DoubleByte(&IsUhcLead, &IsUhcCharacter);
    EXPECT_EQ("p \"\x81\x41 \x81\x41\"", quoted({"p", "\x81\x41 \x81\x41"}, uhc));
    EXPECT_THROW(quoted({"p", "a\x81\x5c", "x y"}, uhc), DICommandLineE);
    EXPECT_THROW(quoted({"C:\\t\\run.bat", "\x81\x5c"}, uhc), DICommandLineE);
}

struct ParseCase {
    const char* what;
    std::string text;
    Args expected;
};

class DoubleByteParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(DoubleByteParseTest, ReadsCharactersWhole) {
    EXPECT_EQ(GetParam().expected, parsed(GetParam().text, kShiftJis));
}

const ParseCase kParses[] = {
    {"before_a_quote", "p " + kHyo + "\"a b\"", {"p", kHyo + "a b"}},
    {"quoted_then_next", "p \"a " + kHyo + "\" b", {"p", "a " + kHyo, "b"}},
    {"after_a_backslash", "p \\" + kHyo + "\"x y\"", {"p", "\\" + kHyo + "x y"}},
    {"before_a_blank", "p " + kHyo + " x", {"p", kHyo, "x"}},
    {"lone_lead_at_the_end", "p \x95", {"p", "\x95"}},
    {"lone_lead_before_a_quote",
     "p \x95\"a b\"",
     {"p", "\x95"
           "a b"}},
};

INSTANTIATE_TEST_SUITE_P(ShiftJis, DoubleByteParseTest, testing::ValuesIn(kParses),
                         ditest::CaseName());

// Under UTF-8 no byte of a multi-byte character is ASCII: bytes are read
// as they are (表 is E8 A1 A8).
TEST(CommandLineSyntaxTest, Utf8NeedsNoLeadBytes) {
    const Args arguments = {"p", "\xe8\xa1\xa8\" --evil", "a \\"};
    const std::string line = quoted(arguments, kUtf8);
    EXPECT_EQ("p \"\xe8\xa1\xa8\\\" --evil\" \"a \\\\\"", line);
    EXPECT_EQ(3u, parsed(line, kUtf8).size());
}

struct UnitsCase {
    const char* what;
    std::string text;
    unsigned shiftJis;
    unsigned utf8;
};

class Utf16UnitsTest : public testing::TestWithParam<UnitsCase> {};

TEST_P(Utf16UnitsTest, CountsAsTheSystemConverts) {
    const UnitsCase& c = GetParam();
    const RWCString text(c.text.data(), static_cast<unsigned>(c.text.size()));
    EXPECT_EQ(c.shiftJis, kShiftJis.Utf16Units(text));
    EXPECT_EQ(c.utf8, kUtf8.Utf16Units(text));
    EXPECT_EQ(c.text.size(), CodePageRule::SingleByte().Utf16Units(text));
}

const UnitsCase kUnits[] = {
    {"ascii", "abc", 3, 3},
    {"double_byte", kHyo + "a", 2, 3},            // 95 is no UTF-8 lead: two replacements
    {"three_byte_utf8", "\xe8\xa1\xa8", 2, 1},    // E8 A1 is one character in 932
    {"four_byte_utf8", "\xf0\x9f\x98\x80", 2, 2}, // a surrogate pair
    {"cut_utf8", "\xe8\xa1", 1, 2},
    {"overlong_utf8", "\xe0\x80\x80", 2, 3},
    {"lone_lead_at_the_end", "a\x81", 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Texts, Utf16UnitsTest, testing::ValuesIn(kUnits), ditest::CaseName());

// cmd.exe reads at most 8191 characters of /c "line": with Windows' two
// quotes the line may take 8189, counted in UTF-16 units, so a character of
// two or three bytes counts once.
TEST(CommandLineSyntaxTest, BatchLineOverCmdLimitIsRefused) {
    struct Case {
        const char* what;
        const CodePageRule& rule;
        std::string character; // one UTF-16 unit
    } const cases[] = {
        {"ascii", kUtf8, "a"},
        {"utf8", kUtf8, "\xe8\xa1\xa8"},
        {"shift_jis", kShiftJis, kHyo},
    };
    const std::string program = "C:\\t\\run.bat";
    for (const Case& c : cases) {
        // program, a blank and two quotes around the argument
        const std::size_t room = 8189 - program.size() - 3;
        std::string argument;
        for (std::size_t k = 0; k < room; ++k)
            argument += c.character;
        EXPECT_NO_THROW(quoted({program, argument}, c.rule)) << c.what;
        try {
            quoted({program, argument + c.character}, c.rule);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const DICommandLineE& e) {
            EXPECT_EQ(DICommandLineE::invalid_command_line, e.Reason()) << c.what;
            EXPECT_NE(nullptr, std::strstr(e.Explanation(), "8191")) << e.Explanation();
        }
        // A program that is no batch file has no such limit.
        EXPECT_NO_THROW(quoted({"C:\\t\\run.exe", argument + argument}, c.rule)) << c.what;
    }
}

} // namespace
