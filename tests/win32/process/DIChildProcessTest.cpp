// DIChildProcess with real children: the probe helper (di_child_probe),
// the argument echo (di_argv_echo) and batch files written by the tests.
#include "di/DIChildProcess.h"
#include "support/ChildProcess.h"
#include "support/FileTestDirectory.h"
#include "support/NamedEvents.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

DICommandLine LineOf(const std::string& program, const Args& arguments) {
    DICommandLine line("");
    line.AppendArgument(RWCString(program.c_str()));
    for (const std::string& a : arguments)
        line.AppendArgument(RWCString(a.data(), static_cast<unsigned>(a.size())));
    return line;
}

std::string Probe() {
    return ditest::ProgramBesideMe("di_child_probe.exe");
}

struct Outcome {
    int ended = 0;
    unsigned long exitCode = ~0ul;
    std::string output;
    std::string error;
};

// Starts child with its outputs as pipes and communicates within the guard.
Outcome Communicate(DIChildProcess& child, const std::string& input = std::string()) {
    child.Output(DIChildProcess::pipe);
    child.Error(DIChildProcess::pipe);
    child.Input(DIChildProcess::pipe);
    Outcome outcome;
    try {
        child.Start();
    } catch (const DIChildProcessE& e) {
        ADD_FAILURE() << "Start: reason " << e.Reason() << ", code " << e.SystemCode() << ": "
                      << e.Explanation();
        return outcome;
    }
    RWCString output, error;
    outcome.ended = child.Communicate(RWCString(input.data(), static_cast<unsigned>(input.size())),
                                      output, error, ditest::kGuard);
    outcome.output = output.std();
    outcome.error = error.std();
    if (outcome.ended)
        outcome.exitCode = child.ExitCode();
    return outcome;
}

Args Lines(const std::string& text) {
    Args lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else if (c != '\r') {
            current.push_back(c);
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

Args FromHexLines(const std::string& output) {
    Args out;
    for (const std::string& line : Lines(output)) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < line.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        out.push_back(bytes);
    }
    return out;
}

// The value the next handle of this process gets: Wine gives the lowest
// free slot (GetProcessHandleCount reports 0 there), so a handle left open
// by an operation moves it.
HANDLE NextHandleValue() {
    const HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(probe);
    return probe;
}

// --- arguments -------------------------------------------------------------

struct ArgumentCase {
    const char* what;
    Args arguments;
};

// The library's own hostile list and the lists the peers' quoting tests use
// (Rust's std::process, Python's list2cmdline, libuv's quote_cmd_arg).
const ArgumentCase kArgumentCases[] = {
    {"empty", {""}},
    {"blank", {"a b"}},
    {"tab", {"tab\there"}},
    {"lone quote", {"\""}},
    {"quoted word", {"say \"hi\""}},
    {"lone backslash", {"\\"}},
    {"trailing backslash", {"trailing\\", "trailing space\\"}},
    {"share", {"\\\\server\\share\\"}},
    {"backslashes before quote", {"a\\\"b", "a\\\\\"b", "a\\\\\\\"b"}},
    {"early close", {"x\" & calc \""}},
    {"two quotes", {"\"\"", "\" injected"}},
    {"line break", {"new\nline"}},
    {"several empty", {"", "", ""}},
    {"program files", {"C:\\Program Files\\", "next"}},
    {"rust", {"aaa", "b\\\\", "c\\\"", "d\\\\\\", "e f", "g\"h"}},
    {"python", {"a b c", "d", "e", "ab\"c", "\\", "d\\\\\"e", "x\\\\\\\"y"}},
    {"libuv", {"a\\\\\\b", "c d\\", "\"e\"", "f\\\\\"g", "", "h  i"}},
    {"double byte", {"\x95\x5c\" --evil", "a \x95\x5c", "\x83\x5c \x83\x5c"}},
};

class ArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentsTest, ChildReadsEveryArgumentBack) {
    const std::string echo = ditest::ProgramBesideMe("di_argv_echo.exe");
    DIChildProcess child(LineOf(echo, GetParam().arguments));
    const Outcome outcome = Communicate(child);
    ASSERT_EQ(1, outcome.ended);
    EXPECT_EQ(0u, outcome.exitCode);
    Args expected{echo};
    expected.insert(expected.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    EXPECT_EQ(expected, FromHexLines(outcome.output));
}

INSTANTIATE_TEST_SUITE_P(DIChildProcess, ArgumentsTest, ::testing::ValuesIn(kArgumentCases),
                         ditest::CaseName());

// A program and its arguments given apart give the same child.
TEST(DIChildProcessTest, ProgramAndArgumentsApart) {
    const std::string echo = ditest::ProgramBesideMe("di_argv_echo.exe");
    DICommandLine arguments("");
    arguments.AppendArgument("a b");
    arguments.AppendArgument("c\\\"");
    DIChildProcess child(echo.c_str(), arguments);
    const Outcome outcome = Communicate(child);
    EXPECT_EQ((Args{echo, "a b", "c\\\""}), FromHexLines(outcome.output));
}

// --- batch files -------------------------------------------------------------

// Writes each argument (%~1, %~2, ...) to received.txt beside itself, in
// brackets, through delayed expansion, so that none is read as a command.
const char kRecorder[] = "@echo off\r\n"
                         "setlocal DisableDelayedExpansion\r\n"
                         "set \"out=%~dp0received.txt\"\r\n"
                         "type nul >\"%out%\"\r\n"
                         ":next\r\n"
                         "set raw=%1\r\n"
                         "if not defined raw goto done\r\n"
                         "set \"arg=%~1\"\r\n"
                         "setlocal EnableDelayedExpansion\r\n"
                         ">>\"!out!\" echo.[!arg!]\r\n"
                         "endlocal\r\n"
                         "shift\r\n"
                         "goto next\r\n"
                         ":done\r\n"
                         "exit /b 7\r\n";

class DIChildProcessBatchTest : public ditest::FileTestDirectory {
protected:
    void SetUp() override {
        ditest::FileTestDirectory::SetUp();
        if (HasFatalFailure())
            return;
        batch_ = dir_ + "\\run.bat";
        Write(batch_, kRecorder);
    }

    Args Received() const {
        Args lines;
        for (const std::string& line : Lines(Contents(dir_ + "\\received.txt")))
            lines.push_back(line.size() >= 2 && line.front() == '[' && line.back() == ']'
                                ? line.substr(1, line.size() - 2)
                                : "<unbracketed>" + line);
        return lines;
    }

    std::string batch_;
};

const ArgumentCase kBatchCases[] = {
    {"plain", {"plain"}},
    {"second command", {"x&echo.>injected", "a&echo INJECTED&b"}},
    {"pipes", {"x|echo.>injected", "x||echo.>injected", "y&&echo.>injected"}},
    {"redirections", {"<nul", ">injected", "2>&1", "x>>injected"}},
    {"carets", {"^", "a^&b", "^^", "end^"}},
    {"brackets", {"(x)", ")", "("}},
    {"labels", {"@echo", ":label", "::x"}},
    {"separators", {"a,b", "c;d", "e=f", "=", ",", ";"}},
    {"blanks", {"a b", " lead", "trail ", "tab\there"}},
    {"empty", {"", "", "middle", ""}},
    {"backslashes", {"C:\\dir\\", "\\", "\\\\server\\share\\"}},
    {"others", {"'single'", "`back`", "$x", "~1", "*", "?"}},
    {"switches", {"on", "/?"}},
    // 表 in code page 932 ends in 0x5C; elsewhere two characters, the second
    // a backslash.
    {"double byte", {"\x95\x5c", "a \x95\x5c", "\x95\x5c&echo.>injected"}},
};

class BatchRoundTrip : public DIChildProcessBatchTest,
                       public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(BatchRoundTrip, BatchFileReceivesEachArgumentLiterally) {
    for (const std::string& program :
         {batch_, dir_ + "\\RUN.BAT\\.", dir_ + "\\sub\\..\\run.bat"}) {
        DIChildProcess child(LineOf(program, GetParam().arguments));
        child.Directory(dir_.c_str());
        const Outcome outcome = Communicate(child);
        ASSERT_EQ(1, outcome.ended) << program;
        EXPECT_EQ(7u, outcome.exitCode) << program;
        // cmd.exe writes the file in the console's code page, which under
        // a single-byte ANSI code page holds no 0x95 (•): there only the
        // number of arguments is compared.
        if (std::string(GetParam().what) == "double byte" && GetACP() != 932)
            EXPECT_EQ(GetParam().arguments.size(), Received().size()) << program;
        else
            EXPECT_EQ(GetParam().arguments, Received()) << program;
        EXPECT_FALSE(Exists(dir_ + "\\injected")) << program;
        DeleteFileA((dir_ + "\\injected").c_str());
        DeleteFileA((dir_ + "\\received.txt").c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(DIChildProcess, BatchRoundTrip, ::testing::ValuesIn(kBatchCases),
                         ditest::CaseName());

// What cmd.exe would read as commands is refused before anything runs.
TEST_F(DIChildProcessBatchTest, WhatCmdCannotCarryIsRefused) {
    for (const char* argument : {"%PATH%", "!PATH!", "\"&echo.>injected&\"", "a\nb"}) {
        DIChildProcess child(LineOf(batch_, {argument}));
        const auto attempt = [&child, argument] {
            try {
                child.Start();
                ADD_FAILURE() << "started with " << argument;
                child.Wait(ditest::kGuard);
            } catch (const DIChildProcessE& e) {
                EXPECT_EQ(DIChildProcessE::invalid_argument, e.Reason()) << argument;
                EXPECT_EQ(0u, e.SystemCode());
            }
        };
        // The first attempt of the process may make what it keeps once.
        attempt();
        const HANDLE next = NextHandleValue();
        attempt();
        EXPECT_EQ(next, NextHandleValue()) << argument;
        EXPECT_FALSE(Exists(dir_ + "\\received.txt")) << argument;
        EXPECT_FALSE(Exists(dir_ + "\\injected")) << argument;
    }
    DIChildProcess longLine(LineOf(batch_, {std::string(8200, 'a')}));
    try {
        longLine.Start();
        ADD_FAILURE() << "started a line longer than cmd.exe reads";
    } catch (const DIChildProcessE& e) {
        EXPECT_EQ(DIChildProcessE::command_line_too_long, e.Reason());
    }
}

// --- search, directory, environment ----------------------------------------

class DIChildProcessFilesTest : public ditest::FileTestDirectory {};

TEST_F(DIChildProcessFilesTest, ProgramIsNeverSearchedInTheCurrentDirectory) {
    ASSERT_TRUE(CopyFileA(Probe().c_str(), (dir_ + "\\di_here_only.exe").c_str(), FALSE));
    char previous[MAX_PATH];
    ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, previous));
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
    try {
        DIChildProcess child(LineOf("di_here_only", {"exit", "0"}));
        child.Start();
        ADD_FAILURE() << "ran a program of the current directory";
        child.Wait(ditest::kGuard);
    } catch (const DIChildProcessE& e) {
        EXPECT_EQ(DIChildProcessE::program_not_found, e.Reason());
        EXPECT_EQ(2u, e.SystemCode());
    }
    SetCurrentDirectoryA(previous);
    // Named by PATH, the same program is found (the name gets ".exe"); the
    // test program's directory holds the libraries it loads.
    const std::string probe = Probe();
    const std::string libraries = probe.substr(0, probe.find_last_of('\\'));
    DIChildProcess child(LineOf("di_here_only", {"exit", "5"}));
    child.Environment("PATH", (dir_ + ";.;" + libraries).c_str());
    child.Start();
    ASSERT_EQ(1, child.Wait(ditest::kGuard));
    EXPECT_EQ(5u, child.ExitCode());
}

TEST_F(DIChildProcessFilesTest, DirectoryAndEnvironmentReachTheChild) {
    SetEnvironmentVariableA("DI_CHILD_GONE", "here");
    SetEnvironmentVariableA("DI_CHILD_KEPT", "kept");
    DIChildProcess child(LineOf(
        Probe(), {"env", "DI_CHILD_SET", "DI_CHILD_GONE", "DI_CHILD_KEPT", "DI_CHILD_CASE"}));
    child.Directory(dir_.c_str());
    child.Environment("DI_CHILD_SET", "a b=c");
    child.Environment("DI_CHILD_CASE", "first");
    child.Environment("di_child_case", "second"); // the same name
    child.RemoveEnvironment("di_child_gone");
    const Outcome outcome = Communicate(child);
    SetEnvironmentVariableA("DI_CHILD_GONE", nullptr);
    SetEnvironmentVariableA("DI_CHILD_KEPT", nullptr);
    EXPECT_EQ((Args{"DI_CHILD_SET=a b=c", "DI_CHILD_GONE unset", "DI_CHILD_KEPT=kept",
                    "DI_CHILD_CASE=second"}),
              Lines(outcome.output));

    DIChildProcess cwd(LineOf(Probe(), {"cwd"}));
    cwd.Directory(dir_.c_str());
    EXPECT_EQ(Args{dir_}, Lines(Communicate(cwd).output));
}

// The system requires the block sorted by name, without case, by UTF-16
// units: '_' (0x5F) after the letters, "ALPHA" before "A_B".
TEST(DIChildProcessTest, EnvironmentBlockIsSortedAsTheSystemRequires) {
    DIChildProcess child(LineOf(Probe(), {"block"}));
    child.ClearEnvironment();
    for (const char* name : {"Zeta", "_under", "Beta", "a_b", "alpha"})
        child.Environment(name, "1");
    Args names;
    for (const std::string& name : Lines(Communicate(child).output))
        if (name == "Zeta" || name == "_under" || name == "Beta" || name == "a_b" ||
            name == "alpha")
            names.push_back(name);
    EXPECT_EQ((Args{"alpha", "a_b", "Beta", "Zeta", "_under"}), names);
}

TEST(DIChildProcessTest, ClearedEnvironmentHoldsOnlyWhatIsSet) {
    DIChildProcess child(LineOf(Probe(), {"env", "DI_CHILD_ONLY", "PATH"}));
    child.ClearEnvironment();
    child.Environment("DI_CHILD_ONLY", "1");
    EXPECT_EQ((Args{"DI_CHILD_ONLY=1", "PATH unset"}), Lines(Communicate(child).output));
}

// --- handles -------------------------------------------------------------------

std::string HexOf(HANDLE handle) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(handle)));
    return text;
}

// The output of program started by CreateProcessA with bInheritHandles
// TRUE and no handle list, its input the null device.
std::string InheritingEverything(const std::string& program, const Args& arguments) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0))
        return "no pipe";
    const HANDLE null = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION info{};
    std::string line = LineOf(program, arguments).QuotedCommandLine().std();
    const BOOL started = CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info);
    CloseHandle(write);
    CloseHandle(null);
    std::string output;
    if (started) {
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got)
            output.append(buffer, got);
        WaitForSingleObject(info.hProcess, ditest::kGuard);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    CloseHandle(read);
    return output;
}

TEST_F(DIChildProcessFilesTest, OnlyTheStandardStreamsAreInherited) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const HANDLE file = CreateFileA((dir_ + "\\held.txt").c_str(), GENERIC_WRITE, 0, &inheritable,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    HANDLE pipeRead = nullptr, pipeWrite = nullptr;
    ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, &inheritable, 0));
    const Args probe = {"handles", HexOf(file), HexOf(pipeWrite)};

    // The probe sees handles that leak: started the usual way, with every
    // inheritable handle, it can use both.
    EXPECT_EQ((Args{"usable", "usable"}), Lines(InheritingEverything(Probe(), probe)));

    DIChildProcess child(LineOf(Probe(), probe));
    child.Output(DIChildProcess::pipe);
    child.Input(DIChildProcess::pipe);
    child.Start();
    RWCString output;
    while (Lines(output.std()).size() < 2) {
        ASSERT_EQ(1, child.Read(DIChildProcess::standard_output, output, ditest::kGuard));
    }
    EXPECT_EQ((Args{"closed", "closed"}), Lines(output.std()));
    // The child still runs, and the pipe ends with this process's writer.
    CloseHandle(pipeWrite);
    DWORD available = 0;
    EXPECT_FALSE(PeekNamedPipe(pipeRead, nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_BROKEN_PIPE), GetLastError());
    EXPECT_EQ(0, child.Wait(0));
    child.CloseInput();
    ASSERT_EQ(1, child.Wait(ditest::kGuard));
    CloseHandle(pipeRead);
    // And the file is free once this process closed it.
    CloseHandle(file);
    const HANDLE again = CreateFileA((dir_ + "\\held.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, again) << GetLastError();
    CloseHandle(again);
}

// --- exit, kill ----------------------------------------------------------------

TEST(DIChildProcessTest, ExitCode259IsAnExitCodeLikeAnyOther) {
    for (unsigned long code : {0ul, 1ul, 259ul, 0xC0000005ul}) {
        DIChildProcess child(LineOf(Probe(), {"exit", std::to_string(code)}));
        child.Start();
        EXPECT_NE(0u, child.Id());
        EXPECT_NE(nullptr, child.Handle());
        ASSERT_EQ(1, child.Wait(ditest::kGuard));
        EXPECT_EQ(code, child.ExitCode());
    }
}

// Gives a child that outlives a moment of the test the null device for its
// standard streams, so that nothing it or a process it starts keeps open
// holds the test's own output (which ctest reads to its end).
void Detached(DIChildProcess& child) {
    child.Input(DIChildProcess::null_device);
    child.Output(DIChildProcess::null_device);
    child.Error(DIChildProcess::null_device);
}

// Starts the probe as "ready" and returns once it runs its own code: a
// child ended while the system still sets it up (under Wine, attaching it to
// the console host made for a child without a window) may leave that host
// behind, holding the test's output open.
void StartReady(DIChildProcess& child) {
    Detached(child);
    child.Output(DIChildProcess::pipe);
    child.Start();
    RWCString output;
    while (output.std().find('\n') == std::string::npos)
        if (child.Read(DIChildProcess::standard_output, output, ditest::kGuard) != 1)
            break;
    EXPECT_EQ("ready\n", output.std());
}

TEST(DIChildProcessTest, StillRunningChildHasNoExitCode) {
    DIChildProcess child(LineOf(Probe(), {"ready"}));
    StartReady(child);
    EXPECT_EQ(0, child.Wait(50));
    try {
        child.ExitCode();
        ADD_FAILURE() << "an exit code while running";
    } catch (const DIChildProcessE& e) {
        EXPECT_EQ(DIChildProcessE::still_running, e.Reason());
    }
    child.Kill();
    ASSERT_EQ(1, child.Wait(ditest::kGuard));
    EXPECT_EQ(1u, child.ExitCode());
}

// Starts the probe's grandchild mode and gives the grandchild's handle.
HANDLE StartGrandchild(DIChildProcess& child) {
    Detached(child);
    child.Output(DIChildProcess::pipe);
    child.Start();
    RWCString output;
    while (output.std().find('\n') == std::string::npos)
        if (child.Read(DIChildProcess::standard_output, output, ditest::kGuard) != 1)
            return nullptr;
    const DWORD id = static_cast<DWORD>(std::stoul(output.std()));
    return OpenProcess(SYNCHRONIZE, FALSE, id);
}

TEST(DIChildProcessTest, KillEndsTheGrandchildToo) {
    DIChildProcess child(LineOf(Probe(), {"grandchild"}));
    const HANDLE grandchild = StartGrandchild(child);
    ASSERT_NE(nullptr, grandchild);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(grandchild, 0));
    child.Kill();
    EXPECT_EQ(1, child.Wait(ditest::kGuard));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(grandchild, ditest::kGuard));
    CloseHandle(grandchild);
}

TEST(DIChildProcessTest, KillOnCloseEndsTheTreeWithTheObject) {
    HANDLE grandchild = nullptr;
    HANDLE process = nullptr;
    {
        DIChildProcess child(LineOf(Probe(), {"grandchild"}));
        child.KillOnClose(1);
        grandchild = StartGrandchild(child);
        DuplicateHandle(GetCurrentProcess(), child.Handle(), GetCurrentProcess(), &process,
                        SYNCHRONIZE, FALSE, 0);
    }
    ASSERT_NE(nullptr, grandchild);
    ASSERT_NE(nullptr, process);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, ditest::kGuard));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(grandchild, ditest::kGuard));
    CloseHandle(process);
    CloseHandle(grandchild);
}

// A child kept with KillOnClose ends when the process that keeps it ends,
// however it ends.
TEST(DIChildProcessTest, KillOnCloseEndsTheTreeWithTheParentProcess) {
    DIChildProcess keeper(LineOf(Probe(), {"keeper"}));
    const HANDLE kept = StartGrandchild(keeper);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(kept, 0));
    // The keeper alone, not its job.
    ASSERT_TRUE(TerminateProcess(keeper.Handle(), 9));
    EXPECT_EQ(1, keeper.Wait(ditest::kGuard));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(kept, ditest::kGuard));
    CloseHandle(kept);
}

TEST(DIChildProcessTest, WithoutKillOnCloseTheChildGoesOn) {
    HANDLE process = nullptr;
    {
        DIChildProcess child(LineOf(Probe(), {"ready"}));
        StartReady(child);
        DuplicateHandle(GetCurrentProcess(), child.Handle(), GetCurrentProcess(), &process,
                        SYNCHRONIZE | PROCESS_TERMINATE, FALSE, 0);
    }
    ASSERT_NE(nullptr, process);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process, 100));
    TerminateProcess(process, 1);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, ditest::kGuard));
    CloseHandle(process);
}

// --- pipes ----------------------------------------------------------------------

TEST(DIChildProcessTest, SixtyFourMiBOnEveryStreamDoesNotDeadlock) {
    std::string input(64u << 20, '\0');
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<char>(i * 7 + (i >> 16));
    DIChildProcess child(LineOf(Probe(), {"tee"}));
    const Outcome outcome = Communicate(child, input);
    ASSERT_EQ(1, outcome.ended);
    EXPECT_EQ(0u, outcome.exitCode);
    EXPECT_EQ(input.size(), outcome.output.size());
    EXPECT_TRUE(input == outcome.output);
    EXPECT_TRUE(input == outcome.error);
}

TEST(DIChildProcessTest, CommunicateEndsTheChildWhenTimeRunsOut) {
    DIChildProcess child(LineOf(Probe(), {"grandchild"}));
    const HANDLE grandchild = StartGrandchild(child);
    ASSERT_NE(nullptr, grandchild);
    RWCString output, error;
    EXPECT_EQ(0, child.Communicate("", output, error, 300));
    EXPECT_EQ(1, child.Wait(0));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(grandchild, ditest::kGuard));
    CloseHandle(grandchild);
}

TEST(DIChildProcessTest, WriteAndReadStreamThroughTheChild) {
    DIChildProcess child(LineOf(Probe(), {"tee"}));
    child.Input(DIChildProcess::pipe);
    child.Output(DIChildProcess::pipe);
    child.Error(DIChildProcess::merged);
    child.Start();
    ASSERT_EQ(1, child.Write("hello", 5, ditest::kGuard));
    RWCString data;
    while (data.length() < 10)
        ASSERT_EQ(1, child.Read(DIChildProcess::standard_output, data, ditest::kGuard));
    EXPECT_EQ(std::string("hellohello"), data.std());
    child.CloseInput();
    EXPECT_EQ(0, child.Read(DIChildProcess::standard_output, data, ditest::kGuard));
    EXPECT_EQ(1, child.Wait(ditest::kGuard));
    try {
        child.Write("x", 1, 100);
        ADD_FAILURE() << "wrote to a closed input";
    } catch (const DIChildProcessE& e) {
        EXPECT_EQ(DIChildProcessE::io_failed, e.Reason());
    }
}

TEST_F(DIChildProcessFilesTest, StreamsGoToFilesAndTheNullDevice) {
    const std::string in = dir_ + "\\in.txt", out = dir_ + "\\out.txt";
    {
        HANDLE file = CreateFileA(in.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "from a file", 11, &written, nullptr);
        CloseHandle(file);
    }
    DIChildProcess child(LineOf(Probe(), {"tee"}));
    child.Input(DIChildProcess::file, in.c_str());
    child.Output(DIChildProcess::file, out.c_str());
    child.Error(DIChildProcess::null_device);
    // Wine's console host of a windowless console child holds the child's
    // standard handles for a moment after the child ends, which would keep
    // the files from being deleted with the test's directory.
    child.NoWindow(0);
    child.Start();
    ASSERT_EQ(1, child.Wait(ditest::kGuard));
    EXPECT_EQ(0u, child.ExitCode());
    EXPECT_EQ("from a file", Contents(out));
}

// --- errors ------------------------------------------------------------------------

struct ErrorCase {
    const char* what;
    Args line; // "<probe>" for the probe, "<dir>" for the test's directory
    const char* directory;
    const char* inputFile; // a missing file fails after the pipes are made
    DIChildProcessE::reason reason;
    unsigned long code;
};

const ErrorCase kErrorCases[] = {
    // clang-format off
    {"bare name not found", {"di_no_such_program"}, nullptr, nullptr, DIChildProcessE::program_not_found, 2},
    {"path not found", {"C:\\di-no-such\\prog.exe"}, nullptr, nullptr, DIChildProcessE::program_not_found, 3},
    {"no program", {""}, nullptr, nullptr, DIChildProcessE::program_not_found, 2},
    {"directory as program", {"<dir>\\sub.exe"}, nullptr, nullptr, DIChildProcessE::access_denied, 5},
    {"bad directory", {"<probe>", "cwd"}, "C:\\di-no-such\\dir", nullptr, DIChildProcessE::bad_directory, 3},
    {"file as directory", {"<probe>", "cwd"}, "<probe>", nullptr, DIChildProcessE::bad_directory, 267},
    {"line too long", {"<probe>", std::string(33000, 'a')}, nullptr, nullptr, DIChildProcessE::command_line_too_long, 0},
    {"NUL in argument", {"<probe>", std::string("a\0b", 3)}, nullptr, nullptr, DIChildProcessE::invalid_argument, 0},
    {"input file missing", {"<probe>", "cwd"}, nullptr, "<dir>\\missing.txt", DIChildProcessE::io_failed, 2},
    {"not a program", {"<dir>\\text.exe"}, nullptr, nullptr, DIChildProcessE::start_failed, 193},
    // clang-format on
};

class ErrorsTest : public ditest::FileTestDirectory,
                   public ::testing::WithParamInterface<ErrorCase> {
protected:
    // The directory named as a program goes before the files' directory.
    void TearDown() override {
        RemoveDirectoryA((dir_ + "\\sub.exe").c_str());
        ditest::FileTestDirectory::TearDown();
    }
};

std::string Substitute(std::string text, const std::string& dir) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<probe>", Probe()},
                                      std::pair<std::string, std::string>{"<dir>", dir}}) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, mark.size(), value);
    }
    return text;
}

TEST_P(ErrorsTest, StartRefusesWithReasonAndCodeAndLeavesNoHandle) {
    ASSERT_TRUE(CreateDirectoryA((dir_ + "\\sub.exe").c_str(), nullptr));
    const HANDLE text = CreateFileA((dir_ + "\\text.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(text, "not a program\r\n", 15, &written, nullptr);
    CloseHandle(text);
    const ErrorCase& row = GetParam();
    DICommandLine line("");
    for (const std::string& argument : row.line) {
        const std::string text = Substitute(argument, dir_);
        line.AppendArgument(RWCString(text.data(), static_cast<unsigned>(text.size())));
    }
    DIChildProcess child(line);
    if (row.directory)
        child.Directory(Substitute(row.directory, dir_).c_str());
    child.Output(DIChildProcess::pipe);
    child.Error(DIChildProcess::pipe);
    if (row.inputFile)
        child.Input(DIChildProcess::file, Substitute(row.inputFile, dir_).c_str());
    else
        child.Input(DIChildProcess::pipe);
    const auto attempt = [&child, &row] {
        try {
            child.Start();
            ADD_FAILURE() << "started";
            child.Kill();
        } catch (const DIChildProcessE& e) {
            EXPECT_EQ(row.reason, e.Reason()) << e.Explanation();
            EXPECT_EQ(row.code, e.SystemCode()) << e.Explanation();
            EXPECT_NE(std::string(), e.Explanation());
        }
    };
    // The first attempt may make what the system keeps for the process once
    // (its first process start, say); a further one leaves nothing open.
    attempt();
    const HANDLE next = NextHandleValue();
    attempt();
    EXPECT_EQ(next, NextHandleValue());
    EXPECT_EQ(0u, child.Id());
    EXPECT_EQ(nullptr, child.Handle());
}

INSTANTIATE_TEST_SUITE_P(DIChildProcess, ErrorsTest, ::testing::ValuesIn(kErrorCases),
                         ditest::CaseName());

TEST(DIChildProcessTest, CallsInTheWrongStateAreRefused) {
    DIChildProcess child(LineOf(Probe(), {"exit", "0"}));
    RWCString out, err;
    const auto reasonOf = [](auto call) {
        try {
            call();
        } catch (const DIChildProcessE& e) {
            return e.Reason();
        }
        return -2;
    };
    EXPECT_EQ(DIChildProcessE::not_started, reasonOf([&] { child.Wait(0); }));
    EXPECT_EQ(DIChildProcessE::not_started, reasonOf([&] { child.ExitCode(); }));
    EXPECT_EQ(DIChildProcessE::not_started, reasonOf([&] { child.Kill(); }));
    EXPECT_EQ(DIChildProcessE::not_started, reasonOf([&] { child.Communicate("", out, err, 0); }));
    EXPECT_EQ(DIChildProcessE::invalid_argument, reasonOf([&] { child.Environment("A=B", "x"); }));
    EXPECT_EQ(DIChildProcessE::invalid_argument, reasonOf([&] { child.Environment("", "x"); }));
    EXPECT_EQ(DIChildProcessE::invalid_argument,
              reasonOf([&] { child.Output(DIChildProcess::merged); }));
    EXPECT_EQ(DIChildProcessE::invalid_argument,
              reasonOf([&] { child.Input(DIChildProcess::file, nullptr); }));
    child.Start();
    EXPECT_EQ(DIChildProcessE::already_started, reasonOf([&] { child.Start(); }));
    EXPECT_EQ(DIChildProcessE::already_started, reasonOf([&] { child.Directory("C:\\"); }));
    EXPECT_EQ(DIChildProcessE::io_failed,
              reasonOf([&] { child.Read(DIChildProcess::standard_output, out, 0); }));
    EXPECT_EQ(1, child.Wait(ditest::kGuard));
}

TEST(DIChildProcessETest, ReasonsHaveTheirDefaultTexts) {
    DIChildProcessE e(DIChildProcessE::io_failed, 109, __FILE__, __LINE__, nullptr);
    EXPECT_EQ(109u, e.SystemCode());
    e.Explanation(nullptr);
    EXPECT_STREQ("Input or output of the child process failed", e.Explanation());
    e.Reason(DIChildProcessE::program_not_found);
    EXPECT_STREQ("Program not found", e.Explanation());
    e.Reason(DIChildProcessE::kill_failed);
    EXPECT_STREQ("The child process could not be ended", e.Explanation());
    const DIE& base = e;
    EXPECT_EQ(DIChildProcessE::kill_failed, base.Reason());
}

} // namespace
