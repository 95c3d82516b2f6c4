// ditool run: the program's exit code passed on, its arguments whole, its
// directory, environment and input as asked, and ditool's own failures
// with the codes of env and timeout (124 to 127).
#include "DitoolRun.h"
#include "support/FileTestDirectory.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using ditest::CommandLineOf;
using ditest::Ditool;
using ditest::JsonOf;

class DitoolRunTest : public ditest::FileTestDirectory {};

TEST_F(DitoolRunTest, ExitCodeIsThePrograms) {
    for (unsigned long code : {0ul, 1ul, 42ul, 255ul}) {
        const ditest::Outcome run = Ditool("run -- di_child_probe exit " + std::to_string(code));
        EXPECT_EQ(code, run.exitCode);
        EXPECT_EQ("", run.errors);
    }
    // 259 is an exit code, not "still running".
    const nlohmann::json doc = JsonOf(Ditool("run --json -- di_child_probe exit 259"));
    EXPECT_EQ(259, doc.value("exit_code", -1));
    EXPECT_EQ(false, doc.value("timed_out", true));
}

TEST_F(DitoolRunTest, ArgumentsReachTheProgramWhole) {
    const std::vector<std::string> arguments = {"a b", "say \"hi\"", "trailing\\", "", "x&y"};
    std::vector<std::string> line = {"run", "--json", "--", "di_argv_echo"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const ditest::Outcome run = Ditool(CommandLineOf(line));
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    const nlohmann::json doc = JsonOf(run);
    std::vector<std::string> received;
    std::string current;
    for (char c : doc.value("stdout", std::string())) {
        if (c == '\n') {
            std::string bytes;
            for (std::size_t i = 0; i + 1 < current.size(); i += 2)
                bytes.push_back(static_cast<char>(std::stoi(current.substr(i, 2), nullptr, 16)));
            received.push_back(bytes);
            current.clear();
        } else if (c != '\r') {
            current.push_back(c);
        }
    }
    ASSERT_FALSE(received.empty());
    received.erase(received.begin()); // the program's name as given
    EXPECT_EQ(arguments, received);
    EXPECT_GE(doc.value("milliseconds", -1), 0);
}

// ditool's code page is UTF-8: characters of no ANSI code page reach a
// child whole (the child reads its UTF-16 command line).
TEST_F(DitoolRunTest, Utf8ArgumentsReachTheProgramWhole) {
    const ditest::Outcome run =
        ditest::DitoolUtf8("run --json -- di_utf8_args \"\xe4\xb8\xad\xe6\x96\x87 \xc3\xa9\" "
                           "\xf0\x9f\x98\x80");
    ASSERT_EQ(0u, run.exitCode) << run.errors;
    const std::string output = JsonOf(run).value("stdout", std::string());
    EXPECT_NE(std::string::npos, output.find("\nw e4b8ade6968720c3a9\r\n")) << output;
    EXPECT_NE(std::string::npos, output.find("\nw f09f9880\r\n")) << output;
}

TEST_F(DitoolRunTest, DirectoryEnvironmentAndInputAreTheOnesAsked) {
    SetEnvironmentVariableA("DI_RUN_GONE", "here");
    const nlohmann::json env =
        JsonOf(Ditool("run --json --env DI_RUN_SET=a=b --unset DI_RUN_GONE -- di_child_probe env "
                      "DI_RUN_SET DI_RUN_GONE"));
    SetEnvironmentVariableA("DI_RUN_GONE", nullptr);
    EXPECT_EQ("DI_RUN_SET=a=b\nDI_RUN_GONE unset\n", env.value("stdout", std::string()));

    const nlohmann::json cwd = JsonOf(
        Ditool(CommandLineOf({"run", "--json", "--cwd", dir_, "--", "di_child_probe", "cwd"})));
    EXPECT_EQ(dir_ + "\n", cwd.value("stdout", std::string()));

    const std::string input = dir_ + "\\input.txt";
    HANDLE file = CreateFileA(input.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, "in", 2, &written, nullptr);
    CloseHandle(file);
    const nlohmann::json tee = JsonOf(
        Ditool(CommandLineOf({"run", "--json", "--input", input, "--", "di_child_probe", "tee"})));
    EXPECT_EQ("in", tee.value("stdout", std::string()));
    EXPECT_EQ("in", tee.value("stderr", std::string()));
}

TEST_F(DitoolRunTest, TimeoutEndsTheProgramWith124) {
    const ditest::Outcome run = Ditool("run --timeout 300 -- di_child_probe grandchild");
    EXPECT_EQ(124u, run.exitCode);
    EXPECT_NE(std::string::npos, run.errors.find("timed out after 300 ms")) << run.errors;
    const ditest::Outcome json = Ditool("run --json --timeout 300 -- di_child_probe sleep");
    EXPECT_EQ(124u, json.exitCode);
    const nlohmann::json doc = JsonOf(json);
    EXPECT_TRUE(doc.value("timed_out", false));
    EXPECT_TRUE(doc["exit_code"].is_null());
}

struct FailureCase {
    const char* what;
    std::vector<std::string> arguments; // "<dir>" stands for the test's directory
    unsigned long exitCode;
    const char* text;
};

const FailureCase kFailures[] = {
    {"not found", {"--", "di_no_such_program"}, 127, "Program not found"},
    {"directory as program", {"--", "<dir>\\sub.exe"}, 126, "system error 5"},
    {"no program", {"--timeout", "5"}, 125, "no program given"},
    {"unknown option", {"--bogus", "--", "x"}, 125, "unknown option --bogus"},
    {"bad timeout", {"--timeout", "soon", "--", "x"}, 125, "timeout"},
    {"bad env", {"--env", "NOVALUE", "--", "x"}, 125, "NAME=VALUE"},
    {"bad directory",
     {"--cwd", "<dir>\\none", "--", "di_child_probe", "cwd"},
     125,
     "Bad working directory"},
    {"batch argument cmd would run", {"--", "<dir>\\run.bat", "%PATH%"}, 125, "percent sign"},
};

class DitoolRunFailureTest : public DitoolRunTest,
                             public ::testing::WithParamInterface<FailureCase> {
protected:
    // The directory named as a program goes before the files' directory.
    void TearDown() override {
        RemoveDirectoryA((dir_ + "\\sub.exe").c_str());
        DitoolRunTest::TearDown();
    }
};

TEST_P(DitoolRunFailureTest, FailsWithItsCodeAndOneLine) {
    ASSERT_TRUE(CreateDirectoryA((dir_ + "\\sub.exe").c_str(), nullptr));
    HANDLE batch = CreateFileA((dir_ + "\\run.bat").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(batch, "@echo ran\r\n", 11, &written, nullptr);
    CloseHandle(batch);
    std::vector<std::string> line = {"run"};
    for (std::string argument : GetParam().arguments) {
        const std::size_t at = argument.find("<dir>");
        if (at != std::string::npos)
            argument.replace(at, 5, dir_);
        line.push_back(argument);
    }
    const ditest::Outcome run = Ditool(CommandLineOf(line));
    EXPECT_EQ(GetParam().exitCode, run.exitCode);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(0u, run.errors.find("ditool run: ")) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find(GetParam().text)) << run.errors;
    EXPECT_EQ(run.errors.size() - 1, run.errors.find('\n')) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Ditool, DitoolRunFailureTest, ::testing::ValuesIn(kFailures),
                         ditest::CaseName());

} // namespace
