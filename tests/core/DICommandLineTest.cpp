#include "di/DICommandLine.h"
#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

Args argumentsOf(const DICommandLine& line) {
    Args out;
    for (unsigned i = 0; i < line.Arguments(); ++i)
        out.emplace_back(line[i].data(), line[i].length());
    return out;
}

struct ParseCase {
    const char* what;
    const char* text;
    Args expected;
};

class DICommandLineParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(DICommandLineParseTest, Parses) {
    EXPECT_EQ(GetParam().expected, argumentsOf(DICommandLine(GetParam().text)))
        << "text: [" << GetParam().text << "]";
}

// clang-format off
const ParseCase kParseCases[] = {
    {"two words", "a b", {"a", "b"}},
    {"a tab separates", "a\tb", {"a", "b"}},                  // a tab separates too
    {"blanks only", " \t  \t", {}},                       // blanks only
    {"empty text", "", {}},
    {"quoted argument with a blank", "\"a b\" c", {"a b", "c"}},
    {"text around quotes joins", "a\"b c\"d", {"ab cd"}},              // text around quotes joins one argument
    {"unterminated quote runs to the end", "\"a b", {"a b"}},                    // an unterminated quote runs to the end
    {"adjacent quoted parts join", "\"a\"\"b\"", {"ab"}},
    {"empty quoted argument before a blank", "\"\" x", {"", "x"}},                 // an empty quoted argument before a blank counts
    {"empty quoted argument at the end", "x \"\"", {"x"}},                     // ... but not at the end
    {"backslash quote is a quote", "a\\\"b", {"a\"b"}},                 // backslash quote is a quote
    {"two backslashes stay two", "a\\\\b", {"a\\\\b"}},             // two backslashes stay two
    {"backslash before a blank is dropped", "a\\ b", {"a", "b"}},                 // backslash before a blank is dropped
    {"final backslash is lost", "ab\\", {"ab"}},                      // a final backslash is lost
    {"leading backslash quote", "\\\" x", {"\"", "x"}},
    {"backslash blank inside quotes", "\"a\\ b\"", {"a b"}},
    {"leading and trailing blanks", "  lead  trail  ", {"lead", "trail"}},
    {"bytes above 127", "\xe4\xf6 \x80", {"\xe4\xf6", "\x80"}}, // bytes above 127 are ordinary
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, DICommandLineParseTest, testing::ValuesIn(kParseCases),
                         ditest::CaseName());

// An argument put together from quoted and plain parts, longer than the
// parser's own buffer, followed by more arguments than the vector's first
// room: the buffers grow and nothing is cut.
TEST(DICommandLineTest, LongLinesAreReadWhole) {
    const std::string part(300, 'x');
    std::string text = "\"" + part + "\"" + part + "\\\"" + part;
    Args expected = {part + part + "\"" + part};
    for (int k = 0; k < 100; ++k) {
        text += " a" + std::to_string(k);
        expected.push_back("a" + std::to_string(k));
    }
    EXPECT_EQ(expected, argumentsOf(DICommandLine(text.c_str())));
}

TEST(DICommandLineTest, RebuildQuotesBlanksOnly) {
    DICommandLine line("\"a b\" c");
    line.AppendArgument("");
    line.AppendArgument("d");
    const RWCString rebuilt = line;
    EXPECT_EQ(RWCString("\"a b\" c  d"), rebuilt);
    EXPECT_EQ((Args{"a b", "c", "d"}), argumentsOf(DICommandLine(rebuilt.data())));
}

TEST(DICommandLineTest, InsertAndAssign) {
    DICommandLine line("a b");
    line.InsertArgument(0, "x");
    EXPECT_EQ((Args{"x", "a", "b"}), argumentsOf(line));
    line[2] = "B";
    DICommandLine copy(line);
    copy[0] = "changed";
    EXPECT_EQ((Args{"x", "a", "B"}), argumentsOf(line)); // copies are deep
    copy = line;
    EXPECT_EQ(argumentsOf(line), argumentsOf(copy));
}

TEST(DICommandLineTest, BadIndexThrowsAndChangesNothing) {
    DICommandLine line("a b");
    EXPECT_THROW(line.InsertArgument(2, "x"), DICommandLineE);
    EXPECT_THROW(DICommandLine("").InsertArgument(0, "x"), DICommandLineE);
    EXPECT_EQ((Args{"a", "b"}), argumentsOf(line));
    const DICommandLine& constLine = line;
    EXPECT_THROW(constLine[2], DICommandLineE);
}

// On Windows the throw happens inside di.dll and is caught here, in the
// program: by the concrete class and by the family base.
TEST(DICommandLineTest, ThrownAcrossTheLibraryBoundary) {
    DICommandLine line("one");
    try {
        line[5];
        FAIL() << "no exception";
    } catch (const DICommandLineE& e) {
        EXPECT_EQ(DICommandLineE::index_out_of_bounds, e.Reason());
        EXPECT_STREQ("Array index out of bounds", e.Explanation());
    }
    try {
        line.InsertArgument(1, "x");
        FAIL() << "no exception";
    } catch (DIE& e) {
        EXPECT_EQ(DICommandLineE::index_out_of_bounds, e.Reason());
        e.Reason(DICommandLineE::index_out_of_bounds); // DIE's table applies
        EXPECT_STREQ("Index out of range", e.Explanation());
    }
}

TEST(DICommandLineTest, ProcessCommandLineStartsWithTheProgram) {
    const DICommandLine line;
    ASSERT_GE(line.Arguments(), 1u);
    EXPECT_NE(RW_NPOS, line[0].index("di_core_tests"));
}

TEST(DICommandLineTest, QuotedCommandLineEscapesOnlyWhatNeedsIt) {
    struct Case {
        Args arguments;
        const char* quoted;
    } const cases[] = {
        {{"prog", "plain", "a b"}, "prog plain \"a b\""},
        {{"C:\\Program Files\\x.exe"}, "\"C:\\Program Files\\x.exe\""}, // program: no escapes
        {{"p", ""}, "p \"\""},                                          // empty argument kept
        {{"p", "say \"hi\""}, "p \"say \\\"hi\\\"\""},
        {{"p", "dir\\"}, "p dir\\"},                 // no quotes: backslashes literal
        {{"p", "dir \\"}, "p \"dir \\\\\""},         // a run before the closing quote doubles
        {{"p", "a\\\\\"b"}, "p \"a\\\\\\\\\\\"b\""}, // two backslashes and a quote
        {{}, ""},
    };
    for (const Case& c : cases) {
        DICommandLine line("");
        for (const std::string& a : c.arguments)
            line.AppendArgument(RWCString(a.data(), static_cast<unsigned>(a.size())));
        EXPECT_EQ(RWCString(c.quoted), line.QuotedCommandLine()) << c.quoted;
    }
}

TEST(DICommandLineTest, QuotedCommandLineRefusesWhatNoCommandLineCanCarry) {
    struct Case {
        Args arguments;
        const char* why;
    } const cases[] = {
        {{"a\"b"}, "a quote in the program name"},
        {{std::string("p\0q", 3)}, "a NUL in the program name"},
        // Written out, the NUL would end the text: the child would see "p a".
        {{"p", std::string("a\0b", 3), "c"}, "a NUL in an argument"},
        {{"p", std::string(1, '\0')}, "an argument of one NUL"},
    };
    for (const Case& c : cases) {
        DICommandLine line("");
        for (const std::string& a : c.arguments)
            line.AppendArgument(RWCString(a.data(), static_cast<unsigned>(a.size())));
        try {
            line.QuotedCommandLine();
            ADD_FAILURE() << c.why << ": no exception";
        } catch (const DICommandLineE& e) {
            EXPECT_EQ(DICommandLineE::invalid_command_line, e.Reason()) << c.why;
        }
    }
}

DICommandLine lineOf(const Args& arguments) {
    DICommandLine line("");
    for (const std::string& a : arguments)
        line.AppendArgument(RWCString(a.data(), static_cast<unsigned>(a.size())));
    return line;
}

// For a batch file cmd.exe reads the line: every argument goes between
// quotes, so & | < > ( ) ^ and cmd.exe's separators are text, and the batch
// file's %~n gives argument n back. A plain program name stays unquoted, so
// that the line does not begin with a quote.
TEST(DICommandLineTest, QuotedCommandLineQuotesEveryBatchFileArgumentForCmd) {
    struct Case {
        Args arguments;
        const char* quoted;
    } const cases[] = {
        {{"run.bat", "plain"}, "run.bat \"plain\""},
        {{"run.bat", "a&echo INJECTED&b"}, "run.bat \"a&echo INJECTED&b\""},
        {{"run.bat", "a|b", "<in", ">out", "2>&1"}, "run.bat \"a|b\" \"<in\" \">out\" \"2>&1\""},
        {{"run.bat", "^", "a^&b", "(x)", "@echo"}, "run.bat \"^\" \"a^&b\" \"(x)\" \"@echo\""},
        {{"run.bat", "a,b;c=d", "tab\there"}, "run.bat \"a,b;c=d\" \"tab\there\""},
        {{"run.bat", ""}, "run.bat \"\""},
        // cmd.exe gives backslashes no meaning: none is doubled
        {{"run.bat", "C:\\dir\\", "\\"}, "run.bat \"C:\\dir\\\" \"\\\""},
        {{"C:\\Program Files (x86)\\a&b\\run.cmd", "x"},
         "\"C:\\Program Files (x86)\\a&b\\run.cmd\" \"x\""},
        {{"RUN.BAT"}, "RUN.BAT"},
        {{"run.Cmd", "\xc3\xa9t\xc3\xa9"}, "run.Cmd \"\xc3\xa9t\xc3\xa9\""},
        {{"run.bat.", "x"}, "run.bat. \"x\""}, // Windows drops trailing dots
        {{"run.bat .  ", "x"}, "\"run.bat .  \" \"x\""},
        // the program name is quoted unless it holds only letters, digits and \ : . _ -
        {{"C:\\tools\\build-2_x.bat", "x"}, "C:\\tools\\build-2_x.bat \"x\""},
        {{"C:/tools/run.bat"}, "\"C:/tools/run.bat\""},
        {{"my tools\\run.bat"}, "\"my tools\\run.bat\""},
        {{"a,b.bat"}, "\"a,b.bat\""},
        {{":x.bat"}, "\":x.bat\""}, // unquoted, cmd.exe would read a label
        // not batch files: the usual quoting, unchanged
        {{"run.exe", "a&b", "say \"hi\""}, "run.exe a&b \"say \\\"hi\\\"\""},
        {{"run.bat.exe", "%PATH%"}, "run.bat.exe %PATH%"},
        {{"run.batch", "%PATH%"}, "run.batch %PATH%"},
        {{"bat", "%PATH%"}, "bat %PATH%"},
        {{"runbat", "!x!"}, "runbat !x!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RWCString(c.quoted), lineOf(c.arguments).QuotedCommandLine()) << c.quoted;
}

// What quotes cannot protect from cmd.exe is refused, in the program name
// as in the arguments, with a text that names the character.
TEST(DICommandLineTest, QuotedCommandLineRefusesWhatCmdCannotTakeLiterally) {
    struct Case {
        Args arguments;
        const char* named; // a word the explanation must hold
    } const cases[] = {
        {{"run.bat", "\"&echo INJECTED&\""}, "double quote"},
        {{"run.bat", "a\"b"}, "double quote"},
        {{"run.bat", "%PATH%"}, "percent"},
        {{"run.bat", "100%"}, "percent"},
        {{"run.bat", "!PATH!"}, "exclamation"},
        {{"run.bat", "a\nb"}, "line break"},
        {{"run.bat", "a\rb"}, "line break"},
        {{"run.bat", "a\x1a"
                     "b"},
         "control character"},
        {{"run.bat", "\x01"}, "control character"},
        {{"run.bat", "ok", std::string("a\0b", 3)}, "NUL"},
        {{"C:\\100%\\run.bat", "x"}, "percent"},
        {{"run.CMD. ", "fine", "%x%"}, "percent"},
    };
    for (const Case& c : cases) {
        const DICommandLine line = lineOf(c.arguments);
        try {
            line.QuotedCommandLine();
            ADD_FAILURE() << c.named << ": no exception";
        } catch (const DICommandLineE& e) {
            EXPECT_EQ(DICommandLineE::invalid_command_line, e.Reason()) << c.named;
            EXPECT_NE(nullptr, std::strstr(e.Explanation(), c.named))
                << c.named << ": " << e.Explanation();
        }
    }
}

} // namespace
