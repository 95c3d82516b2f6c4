// The quoted command line must come back as the same vector from both of
// Windows' readers: CommandLineToArgvW and the C runtime of a child process.
#include "di/DICommandLine.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Arguments that the classic rebuild gets wrong or that try to smuggle in
// extra arguments.
const Args kHostile[] = {
    {""},    // empty
    {"a b"}, // blank
    {"tab\there"},
    {"\""}, // a lone quote
    {"say \"hi\""},
    {"\\"},         // a lone backslash
    {"trailing\\"}, // backslash that would escape the closing quote
    {"trailing space\\"},
    {"\\\\server\\share\\"},
    {"a\\\"b"}, // backslash then quote
    {"a\\\\\"b"},
    {"x\" & calc \""}, // tries to close the quote early
    {"\"\""},
    {"\" injected"},
    {"new\nline"},
    {"", "", ""},                    // several empty ones
    {"C:\\Program Files\\", "next"}, // a directory with a trailing backslash
};

DICommandLine lineOf(const std::string& program, const Args& arguments) {
    DICommandLine line("");
    line.AppendArgument(RWCString(program.c_str()));
    for (const std::string& a : arguments)
        line.AppendArgument(RWCString(a.data(), static_cast<unsigned>(a.size())));
    return line;
}

Args viaCommandLineToArgvW(const RWCString& text) {
    const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), -1, nullptr, 0);
    std::wstring w(wide, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), -1, &w[0], wide);
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(w.c_str(), &argc);
    Args out;
    for (int i = 0; argv && i < argc; ++i) {
        const int n = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string s(n, '\0');
        WideCharToMultiByte(CP_ACP, 0, argv[i], -1, &s[0], n, nullptr, nullptr);
        s.resize(n - 1);
        out.push_back(s);
    }
    LocalFree(argv);
    return out;
}

Args fromHexLines(const std::string& output) {
    Args out;
    std::string current;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (c == '\n') {
            out.push_back(current);
            current.clear();
        } else if (c != '\r' && i + 1 < output.size()) {
            current.push_back(static_cast<char>(std::stoi(output.substr(i, 2), nullptr, 16)));
            ++i;
        }
    }
    return out;
}

TEST(DICommandLineQuotingTest, CommandLineToArgvWReadsBackTheSameVector) {
    for (const Args& hostile : kHostile) {
        for (const char* program : {"prog", "C:\\dir with blank\\prog.exe"}) {
            const DICommandLine line = lineOf(program, hostile);
            const RWCString quoted = line.QuotedCommandLine();
            Args expected{program};
            expected.insert(expected.end(), hostile.begin(), hostile.end());
            EXPECT_EQ(expected, viaCommandLineToArgvW(quoted)) << "line: " << quoted;
        }
    }
}

TEST(DICommandLineQuotingTest, ChildCRuntimeReadsBackTheSameVector) {
    const std::string echo = ditest::ProgramBesideMe("di_argv_echo.exe");
    for (const Args& hostile : kHostile) {
        const DICommandLine line = lineOf(echo, hostile);
        const RWCString quoted = line.QuotedCommandLine();
        const ditest::ChildResult child = ditest::RunChild(echo, quoted.data());
        ASSERT_EQ(0u, child.exitCode) << quoted;
        Args expected{echo};
        expected.insert(expected.end(), hostile.begin(), hostile.end());
        EXPECT_EQ(expected, fromHexLines(child.output)) << "line: " << quoted;
    }
}

// Bytes that the double-byte code pages read as characters whose second byte
// is a backslash (95 5C is 表 in code page 932); in other code pages they
// are two characters, the second a backslash. Either way the line must give
// back the same vector, as the system reads it in its own code page.
const Args kDoubleByte[] = {
    {"\x95\x5c\" --evil"}, // a quote after 表: escaped, 表 left as it is
    {"a \x95\x5c", "b"},   // 表 before the closing quote: nothing doubled
    {"\x95\x5c\x95\x5c\\\" x"},
    {"\\\x95\x5c\"", "\x95\x5c\\"},
    {"\x95\x5c", "\x83\x5c \x83\x5c"}, // ソ ends in 0x5C too
};

TEST(DICommandLineQuotingTest, DoubleByteCharactersComeBackWhole) {
    // The run under a Japanese locale (ctest's di_command_line_cp932) says
    // which code page it expects, so that the test cannot pass in another.
    if (const char* acp = std::getenv("DI_TEST_ACP")) {
        ASSERT_EQ(std::strtoul(acp, nullptr, 10), GetACP()) << "the locale did not take";
    }
    const std::string echo = ditest::ProgramBesideMe("di_argv_echo.exe");
    for (const Args& arguments : kDoubleByte) {
        const DICommandLine line = lineOf(echo, arguments);
        const RWCString quoted = line.QuotedCommandLine();
        Args expected{echo};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(expected, viaCommandLineToArgvW(quoted)) << "line: " << quoted;
        const ditest::ChildResult child = ditest::RunChild(echo, quoted.data());
        ASSERT_EQ(0u, child.exitCode) << quoted;
        EXPECT_EQ(expected, fromHexLines(child.output)) << "line: " << quoted;
        // The library's own parser finds the same boundaries.
        EXPECT_EQ(expected.size(), DICommandLine(quoted.data()).Arguments()) << quoted;
    }
}

// Bytes that are no character of code page 932 (a lead byte at the end or
// before a quote, a pair the code page lacks) would be joined or split by the
// system's conversion where the quoting cannot know: they are refused there.
// Elsewhere they are characters of their own and come back whole.
TEST(DICommandLineQuotingTest, BytesThatAreNoCharacterAreRefusedInDoubleByteCodePages) {
    const std::string echo = ditest::ProgramBesideMe("di_argv_echo.exe");
    for (const Args& arguments : {Args{"a\x95"}, Args{"\x95\"x y"}, Args{"\x81\x7f", "b"}}) {
        const DICommandLine line = lineOf(echo, arguments);
        if (GetACP() == 932) {
            EXPECT_THROW(line.QuotedCommandLine(), DICommandLineE) << arguments[0];
            continue;
        }
        Args expected{echo};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(expected, viaCommandLineToArgvW(line.QuotedCommandLine())) << arguments[0];
    }
}

TEST(DICommandLineQuotingTest, ProcessCommandLineIsWhatWindowsGaveUs) {
    const DICommandLine line;
    EXPECT_EQ(viaCommandLineToArgvW(RWCString(GetCommandLineA()))[0], std::string(line[0].data()));
}

} // namespace
