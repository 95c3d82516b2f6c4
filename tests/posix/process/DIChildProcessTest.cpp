// DIChildProcess on POSIX systems with real children: the probe helper
// (di_posix_process_probe) and shell scripts written by the tests. Waits
// for other processes go through pidfds, each bounded by kGuard.
#include "di/DIChildProcess.h"
#include "posix/support/OpenDescriptors.h"
#include "di/DIEvent.h"
#include "di/DIWait.h"

#include "internal/posix/PosixHandles.h"

#include "common/CaseName.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Args = std::vector<std::string>;
using di::detail::OwnedFd;

constexpr unsigned long kGuard = 30000; // ms: any wait that should end at once

std::string Probe() {
    return DI_TEST_PROCESS_PROBE;
}

DICommandLine LineOf(const std::string& program, const Args& arguments) {
    DICommandLine line("");
    line.AppendArgument(RWCString(program.data(), static_cast<unsigned>(program.size())));
    for (const std::string& a : arguments)
        line.AppendArgument(RWCString(a.data(), static_cast<unsigned>(a.size())));
    return line;
}

struct Outcome {
    int ended = 0;
    unsigned long exitCode = ~0ul;
    std::string output;
    std::string error;
};

// Starts child with its three streams as pipes and communicates within the guard.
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
                                      output, error, kGuard);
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
        } else {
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

using ditest::OpenDescriptors;

// A pidfd for any process (not only a child of this one).
OwnedFd PidFd(long pid) {
    return OwnedFd(static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)));
}

// Whether the process of pidfd ended within timeout ms.
bool Ends(const OwnedFd& pidfd, int timeout = static_cast<int>(kGuard)) {
    pollfd ready{pidfd.Get(), POLLIN, 0};
    int polled;
    do
        polled = poll(&ready, 1, timeout);
    while (polled < 0 && errno == EINTR);
    return polled == 1;
}

// Reads from the child's output until a whole line came: its text.
std::string FirstLine(DIChildProcess& child) {
    RWCString output;
    while (output.std().find('\n') == std::string::npos)
        if (child.Read(DIChildProcess::standard_output, output, kGuard) != 1)
            break;
    return output.std().substr(0, output.std().find('\n'));
}

// Gives a child that outlives a moment of the test the null device for its
// streams but a piped output, so that nothing it starts holds the test's
// own output (which ctest reads to its end).
void PipedOutputOnly(DIChildProcess& child) {
    child.Input(DIChildProcess::null_device);
    child.Output(DIChildProcess::pipe);
    child.Error(DIChildProcess::null_device);
}

// A directory of the test's own under the temporary directory, removed
// with what the test wrote into it.
class TempDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        const char* tmp = std::getenv("TMPDIR");
        dir_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/di_posix_process_" +
               std::to_string(getpid()) + "_" + name;
        ASSERT_EQ(0, mkdir(dir_.c_str(), 0700)) << dir_;
    }
    void TearDown() override {
        for (auto file = made_.rbegin(); file != made_.rend(); ++file)
            if (unlink(file->c_str()) != 0)
                rmdir(file->c_str());
        rmdir(dir_.c_str());
    }
    // Writes text to name in the directory with the permission bits mode.
    std::string File(const std::string& name, const std::string& text, mode_t mode) {
        const std::string path = dir_ + "/" + name;
        {
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        chmod(path.c_str(), mode);
        made_.push_back(path);
        return path;
    }
    std::string Subdirectory(const std::string& name) {
        const std::string path = dir_ + "/" + name;
        mkdir(path.c_str(), 0700);
        made_.push_back(path);
        return path;
    }
    std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string dir_;
    std::vector<std::string> made_;
};

// --- arguments -------------------------------------------------------------

struct ArgumentCase {
    const char* what;
    Args arguments;
};

// Nothing is quoted on POSIX systems: each argument reaches the child as
// its bytes, whatever a shell or cmd.exe would make of them.
const ArgumentCase kArgumentCases[] = {
    {"empty", {""}},
    {"several empty", {"", "", ""}},
    {"blanks", {"a b", " lead", "trail ", "tab\there"}},
    {"quotes", {"\"", "say \"hi\"", "'single'", "\"\""}},
    {"backslashes", {"\\", "trailing\\", "a\\\"b", "\\\\server\\share\\"}},
    {"line break", {"new\nline", "\r"}},
    {"shell text", {"$HOME", "`id`", "$(id)", "a;b", "x|y", "a&b", "*", "~", ">out"}},
    {"cmd text", {"%PATH%", "!PATH!", "^", "x&echo injected"}},
    {"options", {"-", "--", "-rf", "--help"}},
    {"utf8", {"\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80"}},
    {"invalid utf8", {"\xFF", "\xC3", "\xED\xA0\x80", "a\x80z", "\xC0\xAF"}},
};

class ArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentsTest, ChildReadsEveryArgumentBack) {
    Args arguments{"args"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    DIChildProcess child(LineOf(Probe(), arguments));
    const Outcome outcome = Communicate(child);
    ASSERT_EQ(1, outcome.ended);
    EXPECT_EQ(0u, outcome.exitCode);
    EXPECT_EQ(GetParam().arguments, FromHexLines(outcome.output));
}

INSTANTIATE_TEST_SUITE_P(DIChildProcess, ArgumentsTest, ::testing::ValuesIn(kArgumentCases),
                         ditest::CaseName());

// A program and its arguments given apart give the same child.
TEST(DIChildProcessTest, ProgramAndArgumentsApart) {
    DICommandLine arguments("");
    arguments.AppendArgument("args");
    arguments.AppendArgument("a b");
    arguments.AppendArgument("c\\\"");
    DIChildProcess child(Probe().c_str(), arguments);
    EXPECT_EQ((Args{"a b", "c\\\""}), FromHexLines(Communicate(child).output));
}

// --- program search ----------------------------------------------------------

class DIChildProcessFilesTest : public TempDirectory {};

// A bare name is searched for on the absolute directories of the child's
// PATH only: never the current directory, nor an empty or relative entry.
TEST_F(DIChildProcessFilesTest, RelativePathEntriesAreNeverSearched) {
    File("di_posix_here", "#!/bin/sh\nexit 5\n", 0755);
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    ASSERT_EQ(0, chdir(dir_.c_str()));
    for (const char* path : {"", ":", ".", "./", "..:.", "di_rel:.:"}) {
        DIChildProcess child(LineOf("di_posix_here", {}));
        child.Environment("PATH", path);
        try {
            child.Start();
            ADD_FAILURE() << "started through PATH \"" << path << "\"";
            child.Wait(kGuard);
        } catch (const DIChildProcessE& e) {
            EXPECT_EQ(DIChildProcessE::program_not_found, e.Reason()) << path;
            EXPECT_EQ(2ul, e.SystemCode()) << path; // ERROR_FILE_NOT_FOUND
        }
    }
    // The same directory, named absolutely, is searched.
    DIChildProcess child(LineOf("di_posix_here", {}));
    child.Environment("PATH", ("di_rel:" + dir_ + "/").c_str());
    child.Start();
    EXPECT_EQ(1, child.Wait(kGuard));
    EXPECT_EQ(5u, child.ExitCode());
    // A name with a '/' is taken as written, from the current directory.
    DIChildProcess relative(LineOf("./di_posix_here", {}));
    relative.Directory("/");
    relative.Start();
    EXPECT_EQ(1, relative.Wait(kGuard));
    EXPECT_EQ(5u, relative.ExitCode());
    ASSERT_EQ(0, chdir(here));
}

// A file found first that this process may not run is passed over.
TEST_F(DIChildProcessFilesTest, SearchPassesOverWhatCannotRun) {
    const std::string first = Subdirectory("first");
    const std::string second = Subdirectory("second");
    File("first/di_posix_tool", "#!/bin/sh\nexit 3\n", 0644);
    File("second/di_posix_tool", "#!/bin/sh\nexit 4\n", 0755);
    DIChildProcess child(LineOf("di_posix_tool", {}));
    child.Environment("PATH", (first + ":" + second).c_str());
    child.Start();
    EXPECT_EQ(1, child.Wait(kGuard));
    EXPECT_EQ(4u, child.ExitCode());
}

// .bat and .cmd mean nothing here: such a file runs as any other (a
// script with its "#!" line), its arguments as they are.
TEST_F(DIChildProcessFilesTest, BatchFileNamesRunAsAnyFile) {
    for (const char* name : {"run.bat", "run.CMD"}) {
        const std::string script = File(name, "#!/bin/sh\nprintf '%s\\n' \"$1\"\n", 0755);
        DIChildProcess child(LineOf(script, {"%PATH%&echo \"x\""}));
        const Outcome outcome = Communicate(child);
        EXPECT_EQ(0u, outcome.exitCode) << name;
        EXPECT_EQ("%PATH%&echo \"x\"\n", outcome.output) << name;
    }
}

// --- environment, directory ------------------------------------------------------

TEST_F(DIChildProcessFilesTest, DirectoryAndEnvironmentReachTheChild) {
    setenv("DI_CHILD_GONE", "here", 1);
    setenv("DI_CHILD_KEPT", "kept", 1);
    DIChildProcess child(LineOf(Probe(), {"env", "DI_CHILD_SET", "DI_CHILD_GONE", "DI_CHILD_KEPT",
                                          "DI_CHILD_CASE", "di_child_case", "DI_CHILD_EMPTY"}));
    child.Directory(dir_.c_str());
    child.Environment("DI_CHILD_SET", "a b=c");
    child.Environment("DI_CHILD_CASE", "first");
    child.Environment("DI_CHILD_CASE", "second"); // the same name
    child.Environment("di_child_case", "other");  // another name here
    child.Environment("DI_CHILD_EMPTY", "");
    child.RemoveEnvironment("DI_CHILD_GONE");
    const Outcome outcome = Communicate(child);
    unsetenv("DI_CHILD_GONE");
    unsetenv("DI_CHILD_KEPT");
    EXPECT_EQ((Args{"DI_CHILD_SET=a b=c", "DI_CHILD_GONE unset", "DI_CHILD_KEPT=kept",
                    "DI_CHILD_CASE=second", "di_child_case=other", "DI_CHILD_EMPTY="}),
              Lines(outcome.output));

    DIChildProcess cwd(LineOf(Probe(), {"cwd"}));
    cwd.Directory(dir_.c_str());
    EXPECT_EQ(Args{dir_}, Lines(Communicate(cwd).output));
}

TEST(DIChildProcessTest, InheritedEnvironmentIsReadAtStart) {
    setenv("DI_CHILD_LATE", "before", 1);
    DIChildProcess child(LineOf(Probe(), {"env", "DI_CHILD_LATE"}));
    setenv("DI_CHILD_LATE", "at start", 1);
    EXPECT_EQ(Args{"DI_CHILD_LATE=at start"}, Lines(Communicate(child).output));
    unsetenv("DI_CHILD_LATE");
}

// No order is imposed: a name set again keeps its place, a new one goes
// last, as the block was built.
TEST(DIChildProcessTest, EnvironmentKeepsTheOrderItWasBuiltIn) {
    DIChildProcess child(LineOf(Probe(), {"block"}));
    child.ClearEnvironment();
    for (const char* name : {"Zeta", "_under", "Beta", "alpha"})
        child.Environment(name, "1");
    child.Environment("_under", "2");
    child.RemoveEnvironment("Beta");
    child.Environment("Beta", "3");
    EXPECT_EQ((Args{"Zeta=1", "_under=2", "alpha=1", "Beta=3"}), Lines(Communicate(child).output));
}

TEST(DIChildProcessTest, ClearedEnvironmentHoldsOnlyWhatIsSet) {
    DIChildProcess child(LineOf(Probe(), {"env", "DI_CHILD_ONLY", "PATH", "HOME"}));
    child.ClearEnvironment();
    child.Environment("DI_CHILD_ONLY", "1");
    EXPECT_EQ((Args{"DI_CHILD_ONLY=1", "PATH unset", "HOME unset"}),
              Lines(Communicate(child).output));
}

// --- inheritance -------------------------------------------------------------------

// Nothing but the three standard streams reaches the child, by posix_spawn
// or (with KillOnClose) by fork and exec: not a file, nor a pipe, opened
// without O_CLOEXEC; so the pipe's reader sees its end while the child runs.
class InheritanceTest : public TempDirectory, public ::testing::WithParamInterface<bool> {};

TEST_P(InheritanceTest, OnlyTheStandardStreamsReachTheChild) {
    const std::string path = File("open.txt", "x", 0600);
    const OwnedFd file(open(path.c_str(), O_RDONLY));
    ASSERT_TRUE(file);
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    const OwnedFd reader(ends[0]);
    OwnedFd writer(ends[1]);
    ASSERT_EQ(0, fcntl(reader.Get(), F_GETFD) & FD_CLOEXEC);

    DIChildProcess child(
        LineOf(Probe(), {"fds", std::to_string(file.Get()), std::to_string(reader.Get()),
                         std::to_string(writer.Get())}));
    child.KillOnClose(GetParam() ? 1 : 0);
    child.Input(DIChildProcess::pipe);
    child.Output(DIChildProcess::pipe);
    child.Error(DIChildProcess::merged);
    child.Start();
    RWCString report;
    while (report.std().find("done\n") == std::string::npos)
        ASSERT_EQ(1, child.Read(DIChildProcess::standard_output, report, kGuard));
    EXPECT_EQ((Args{"closed", "closed", "closed", "done"}), Lines(report.std()));

    // The child still runs (it reads its input), and holds no writer.
    writer.Reset();
    pollfd ready{reader.Get(), POLLIN, 0};
    ASSERT_EQ(1, poll(&ready, 1, static_cast<int>(kGuard)));
    char byte;
    EXPECT_EQ(0, read(reader.Get(), &byte, 1));
    EXPECT_EQ(0, child.Wait(0));
    child.CloseInput();
    ASSERT_EQ(1, child.Wait(kGuard));
    EXPECT_EQ(0u, child.ExitCode());
}

INSTANTIATE_TEST_SUITE_P(DIChildProcess, InheritanceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ForkWithKillOnClose" : "Spawn");
                         });

// --- exit, kill ---------------------------------------------------------------------

struct ExitCase {
    const char* what;
    Args arguments;
    unsigned long code;
};

// Exit codes are 8 bits on POSIX systems; a child ended by a signal N
// (other than Kill's) reports 128 + N, as a shell does.
const ExitCase kExitCases[] = {
    {"zero", {"exit", "0"}, 0},
    {"one", {"exit", "1"}, 1},
    {"255", {"exit", "255"}, 255},
    {"259 keeps its low byte", {"exit", "259"}, 3},
    {"terminated by SIGTERM", {"signal", "15"}, 128 + SIGTERM},
    {"killed by another SIGKILL", {"signal", "9"}, 128 + SIGKILL},
    {"aborted", {"signal", "6"}, 128 + SIGABRT},
};

class ExitCodeTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodeTest, ExitCodeIsWhatTheChildEndedWith) {
    DIChildProcess child(LineOf(Probe(), GetParam().arguments));
    child.Input(DIChildProcess::null_device);
    child.Output(DIChildProcess::null_device);
    child.Error(DIChildProcess::null_device);
    child.Start();
    EXPECT_NE(0u, child.Id());
    ASSERT_EQ(1, child.Wait(kGuard));
    EXPECT_EQ(GetParam().code, child.ExitCode());
    EXPECT_EQ(GetParam().code, child.ExitCode()); // read again, the same
}

INSTANTIATE_TEST_SUITE_P(DIChildProcess, ExitCodeTest, ::testing::ValuesIn(kExitCases),
                         ditest::CaseName());

TEST(DIChildProcessTest, StillRunningChildHasNoExitCodeAndKillGivesOne) {
    DIChildProcess child(LineOf(Probe(), {"ready"}));
    PipedOutputOnly(child);
    child.Start();
    ASSERT_EQ("ready", FirstLine(child));
    EXPECT_EQ(0, child.Wait(0));
    try {
        child.ExitCode();
        ADD_FAILURE() << "an exit code while running";
    } catch (const DIChildProcessE& e) {
        EXPECT_EQ(DIChildProcessE::still_running, e.Reason());
        EXPECT_EQ(0u, e.SystemCode());
    }
    child.Kill();
    ASSERT_EQ(1, child.Wait(kGuard));
    EXPECT_EQ(1u, child.ExitCode());
    child.Kill(); // an ended child: nothing left to end, no failure
    EXPECT_EQ(1u, child.ExitCode());
}

// Starts the probe's grandchild mode: a pidfd of the grandchild.
OwnedFd StartGrandchild(DIChildProcess& child) {
    PipedOutputOnly(child);
    child.Start();
    const std::string line = FirstLine(child);
    if (line.empty())
        return OwnedFd();
    return PidFd(std::stol(line));
}

TEST(DIChildProcessTest, KillEndsTheGrandchildToo) {
    DIChildProcess child(LineOf(Probe(), {"grandchild"}));
    const OwnedFd grandchild = StartGrandchild(child);
    ASSERT_TRUE(grandchild);
    EXPECT_FALSE(Ends(grandchild, 0));
    child.Kill();
    EXPECT_EQ(1, child.Wait(kGuard));
    EXPECT_EQ(1u, child.ExitCode());
    EXPECT_TRUE(Ends(grandchild));
}

TEST(DIChildProcessTest, KillOnCloseEndsTheTreeWithTheObject) {
    OwnedFd grandchild, process;
    {
        DIChildProcess child(LineOf(Probe(), {"grandchild"}));
        child.KillOnClose(1);
        grandchild = StartGrandchild(child);
        process = PidFd(static_cast<long>(child.Id()));
    }
    ASSERT_TRUE(grandchild);
    ASSERT_TRUE(process);
    EXPECT_TRUE(Ends(process));
    EXPECT_TRUE(Ends(grandchild));
}

// A child kept with KillOnClose ends when the process that keeps it ends,
// however it ends (here by SIGKILL, which runs no destructor).
TEST(DIChildProcessTest, KillOnCloseEndsTheChildWithTheParentProcess) {
    DIChildProcess keeper(LineOf(Probe(), {"keeper"}));
    const OwnedFd kept = StartGrandchild(keeper);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(Ends(kept, 0));
    // The keeper alone, not its group.
    ASSERT_EQ(0, kill(static_cast<pid_t>(keeper.Id()), SIGKILL));
    EXPECT_EQ(1, keeper.Wait(kGuard));
    EXPECT_EQ(128u + SIGKILL, keeper.ExitCode());
    EXPECT_TRUE(Ends(kept));
}

TEST(DIChildProcessTest, WithoutKillOnCloseTheChildGoesOn) {
    OwnedFd process;
    pid_t pid = 0;
    {
        DIChildProcess child(LineOf(Probe(), {"ready"}));
        PipedOutputOnly(child);
        child.Start();
        ASSERT_EQ("ready", FirstLine(child));
        pid = static_cast<pid_t>(child.Id());
        process = PidFd(pid);
    }
    ASSERT_TRUE(process);
    EXPECT_FALSE(Ends(process, 100));
    ASSERT_EQ(0, kill(pid, SIGKILL));
    EXPECT_TRUE(Ends(process));
    // The next child object reaps the one left behind.
    DIChildProcess next(LineOf(Probe(), {"exit", "0"}));
    next.Start();
    ASSERT_EQ(1, next.Wait(kGuard));
    errno = 0;
    EXPECT_EQ(-1, waitpid(pid, nullptr, WNOHANG));
    EXPECT_EQ(ECHILD, errno);
}

TEST(DIChildProcessTest, CommunicateEndsTheTreeWhenTimeRunsOut) {
    DIChildProcess child(LineOf(Probe(), {"grandchild"}));
    const OwnedFd grandchild = StartGrandchild(child);
    ASSERT_TRUE(grandchild);
    RWCString output, error;
    EXPECT_EQ(0, child.Communicate("", output, error, 300));
    EXPECT_EQ(1, child.Wait(0));
    EXPECT_EQ(1u, child.ExitCode());
    EXPECT_TRUE(Ends(grandchild));
}

// --- pipes ---------------------------------------------------------------------------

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

TEST(DIChildProcessTest, WriteAndReadStreamThroughTheChild) {
    DIChildProcess child(LineOf(Probe(), {"tee"}));
    child.Input(DIChildProcess::pipe);
    child.Output(DIChildProcess::pipe);
    child.Error(DIChildProcess::merged);
    child.Start();
    ASSERT_EQ(1, child.Write("hello", 5, kGuard));
    RWCString data;
    while (data.length() < 10)
        ASSERT_EQ(1, child.Read(DIChildProcess::standard_output, data, kGuard));
    EXPECT_EQ(std::string("hellohello"), data.std());
    EXPECT_EQ(-1, child.Read(DIChildProcess::standard_output, data, 0));
    child.CloseInput();
    EXPECT_EQ(0, child.Read(DIChildProcess::standard_output, data, kGuard));
    EXPECT_EQ(0, child.Read(DIChildProcess::standard_output, data, kGuard));
    EXPECT_EQ(1, child.Wait(kGuard));
    EXPECT_EQ(std::string("hellohello"), data.std());
    try {
        child.Write("x", 1, 100);
        ADD_FAILURE() << "wrote to a closed input";
    } catch (const DIChildProcessE& e) {
        EXPECT_EQ(DIChildProcessE::io_failed, e.Reason());
        EXPECT_EQ(6ul, e.SystemCode()); // ERROR_INVALID_HANDLE
    }
}

// A child that closed its input: the write fails with EPIPE, and this
// process gets no SIGPIPE (which would end it).
TEST(DIChildProcessTest, WriteToAnEndedReaderFailsWithoutSignal) {
    DIChildProcess child(LineOf(Probe(), {"exit", "0"}));
    child.Input(DIChildProcess::pipe);
    child.Start();
    ASSERT_EQ(1, child.Wait(kGuard));
    try {
        child.Write("x", 1, kGuard);
        ADD_FAILURE() << "wrote to an ended child";
    } catch (const DIChildProcessE& e) {
        EXPECT_EQ(DIChildProcessE::io_failed, e.Reason());
        EXPECT_EQ(109ul, e.SystemCode()); // ERROR_BROKEN_PIPE
    }
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(0, sigismember(&pending, SIGPIPE));
}

// Input the child never reads is dropped once it ends: no failure, no signal.
TEST(DIChildProcessTest, CommunicateDropsInputTheChildDoesNotRead) {
    DIChildProcess child(LineOf(Probe(), {"args", "x"}));
    const Outcome outcome = Communicate(child, std::string(8u << 20, 'i'));
    ASSERT_EQ(1, outcome.ended);
    EXPECT_EQ(0u, outcome.exitCode);
    EXPECT_EQ("78\n", outcome.output);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(0, sigismember(&pending, SIGPIPE));
}

TEST_F(DIChildProcessFilesTest, StreamsGoToFilesAndTheNullDevice) {
    const std::string in = File("in.txt", "from a file", 0600);
    const std::string out = File("out.txt", "emptied first, then written", 0600);
    DIChildProcess child(LineOf(Probe(), {"tee"}));
    child.Input(DIChildProcess::file, in.c_str());
    child.Output(DIChildProcess::file, out.c_str());
    child.Error(DIChildProcess::null_device);
    child.Start();
    ASSERT_EQ(1, child.Wait(kGuard));
    EXPECT_EQ(0u, child.ExitCode());
    EXPECT_EQ("from a file", Contents(out));
}

// On a kernel without pidfd_open (here a probe that a seccomp filter
// denies it) Wait looks again until the child ends, and Handle() is null.
TEST(DIChildProcessTest, WaitWorksWithoutPidfd) {
    DIChildProcess probe(LineOf(Probe(), {"no-pidfd"}));
    const Outcome outcome = Communicate(probe);
    ASSERT_EQ(1, outcome.ended);
    EXPECT_EQ(0u, outcome.exitCode) << outcome.error;
    EXPECT_EQ((Args{"handle null", "running wait 0", "killed wait 1", "killed code 1",
                    "exit wait 1", "exit code 7"}),
              Lines(outcome.output));
}

// The pipes, the pidfd and the handle go with the object, whether the
// child ended or still runs then.
TEST(DIChildProcessTest, ObjectLeavesNoDescriptorBehind) {
    const std::size_t before = OpenDescriptors();
    {
        DIChildProcess child(LineOf(Probe(), {"tee"}));
        const Outcome outcome = Communicate(child, "x");
        EXPECT_EQ("x", outcome.output);
        EXPECT_NE(nullptr, child.Handle());
    }
    EXPECT_EQ(before, OpenDescriptors());
    OwnedFd process;
    {
        DIChildProcess child(LineOf(Probe(), {"ready"}));
        child.KillOnClose(1);
        PipedOutputOnly(child);
        child.Input(DIChildProcess::pipe);
        child.Error(DIChildProcess::pipe);
        child.Start();
        ASSERT_EQ("ready", FirstLine(child));
        process = PidFd(static_cast<long>(child.Id()));
    }
    ASSERT_TRUE(process);
    EXPECT_TRUE(Ends(process));
    process.Reset();
    EXPECT_EQ(before, OpenDescriptors());
}

// --- errors ------------------------------------------------------------------------

struct ErrorCase {
    const char* what;
    Args line; // "<probe>" for the probe, "<dir>" for the test's directory
    const char* directory;
    const char* inputFile; // a missing file fails after the pipes are made
    bool killOnClose;      // fork and exec instead of posix_spawn
    DIChildProcessE::reason reason;
    unsigned long code; // the Win32 code Windows gives for the same failure
};

const std::string kArgMax = "<arg max>"; // an argument of ARG_MAX bytes

const ErrorCase kErrorCases[] = {
    // clang-format off
    {"bare name not found", {"di_posix_no_such_program"}, nullptr, nullptr, false, DIChildProcessE::program_not_found, 2},
    {"path not found", {"/di-no-such/prog"}, nullptr, nullptr, false, DIChildProcessE::program_not_found, 2},
    {"no program", {""}, nullptr, nullptr, false, DIChildProcessE::program_not_found, 2},
    {"relative PATH entry ignored", {"di_posix_here"}, nullptr, nullptr, false, DIChildProcessE::program_not_found, 2},
    {"PATH holds only what cannot run", {"di_posix_noexec"}, nullptr, nullptr, false, DIChildProcessE::access_denied, 5},
    {"directory as program", {"<dir>/sub"}, nullptr, nullptr, false, DIChildProcessE::access_denied, 5},
    {"not executable", {"<dir>/plain.sh"}, nullptr, nullptr, false, DIChildProcessE::access_denied, 5},
    {"not executable fork", {"<dir>/plain.sh"}, nullptr, nullptr, true, DIChildProcessE::access_denied, 5},
    {"not a program", {"<dir>/text.bin"}, nullptr, nullptr, false, DIChildProcessE::start_failed, 193},
    {"not a program fork", {"<dir>/text.bin"}, nullptr, nullptr, true, DIChildProcessE::start_failed, 193},
    {"bad directory", {"<probe>", "cwd"}, "/di-no-such/dir", nullptr, false, DIChildProcessE::bad_directory, 2},
    {"file as directory", {"<probe>", "cwd"}, "<probe>", nullptr, false, DIChildProcessE::bad_directory, 3},
    {"past ARG_MAX", {"<probe>", "<arg max>"}, nullptr, nullptr, false, DIChildProcessE::command_line_too_long, 0},
    {"argument past the kernel's limit", {"<probe>", std::string(200000, 'a')}, nullptr, nullptr, false, DIChildProcessE::command_line_too_long, 0x20000000ul | E2BIG},
    {"argument past the kernel's limit fork", {"<probe>", std::string(200000, 'a')}, nullptr, nullptr, true, DIChildProcessE::command_line_too_long, 0x20000000ul | E2BIG},
    {"NUL in argument", {"<probe>", std::string("a\0b", 3)}, nullptr, nullptr, false, DIChildProcessE::invalid_argument, 0},
    {"input file missing", {"<probe>", "cwd"}, nullptr, "<dir>/missing.txt", false, DIChildProcessE::io_failed, 2},
    // clang-format on
};

class ErrorsTest : public TempDirectory, public ::testing::WithParamInterface<ErrorCase> {};

std::string Substitute(std::string text, const std::string& dir) {
    if (text == kArgMax)
        return std::string(static_cast<std::size_t>(sysconf(_SC_ARG_MAX)), 'a');
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<probe>", Probe()},
                                      std::pair<std::string, std::string>{"<dir>", dir}}) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, mark.size(), value);
    }
    return text;
}

TEST_P(ErrorsTest, StartRefusesWithReasonAndCodeAndLeavesNothing) {
    const ErrorCase& row = GetParam();
    if (row.line.size() > 1 && row.line[1] == kArgMax && sysconf(_SC_ARG_MAX) > (64l << 20))
        GTEST_SKIP() << "ARG_MAX is " << sysconf(_SC_ARG_MAX);
    Subdirectory("sub");
    File("plain.sh", "#!/bin/sh\nexit 0\n", 0644);
    File("text.bin", "not a program\n", 0755);
    File("di_posix_here", "#!/bin/sh\nexit 0\n", 0755);
    Subdirectory("bin");
    File("bin/di_posix_noexec", "#!/bin/sh\nexit 0\n", 0644);
    Subdirectory("bin/di_posix_here"); // a directory is no program either
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    ASSERT_EQ(0, chdir(dir_.c_str()));
    DICommandLine line("");
    for (const std::string& argument : row.line) {
        const std::string text = Substitute(argument, dir_);
        line.AppendArgument(RWCString(text.data(), static_cast<unsigned>(text.size())));
    }
    DIChildProcess child(line);
    child.Environment("PATH", (".:di_rel::/di-no-such:" + dir_ + "/bin").c_str());
    if (row.directory)
        child.Directory(Substitute(row.directory, dir_).c_str());
    child.KillOnClose(row.killOnClose ? 1 : 0);
    child.Output(DIChildProcess::pipe);
    child.Error(DIChildProcess::pipe);
    if (row.inputFile)
        child.Input(DIChildProcess::file, Substitute(row.inputFile, dir_).c_str());
    else
        child.Input(DIChildProcess::pipe);
    const std::size_t before = OpenDescriptors();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            child.Start();
            ADD_FAILURE() << "started";
            child.Kill();
            child.Wait(kGuard);
        } catch (const DIChildProcessE& e) {
            EXPECT_EQ(row.reason, e.Reason()) << e.Explanation();
            EXPECT_EQ(row.code, e.SystemCode()) << e.Explanation();
            EXPECT_NE(std::string(), e.Explanation());
        }
    }
    EXPECT_EQ(before, OpenDescriptors());
    EXPECT_EQ(0u, child.Id());
    EXPECT_EQ(nullptr, child.Handle());
    // No child left behind, not even one waiting to be reaped.
    errno = 0;
    EXPECT_EQ(-1, waitpid(-1, nullptr, WNOHANG));
    EXPECT_EQ(ECHILD, errno);
    ASSERT_EQ(0, chdir(here));
}

INSTANTIATE_TEST_SUITE_P(DIChildProcess, ErrorsTest, ::testing::ValuesIn(kErrorCases),
                         ditest::CaseName());

TEST(DIChildProcessTest, CallsInTheWrongStateAreRefused) {
    DIChildProcess child(LineOf(Probe(), {"exit", "0"}));
    RWCString out, err;
    const auto refusal = [](auto call) {
        try {
            call();
        } catch (const DIChildProcessE& e) {
            return std::make_pair(e.Reason(), e.SystemCode());
        }
        return std::make_pair(-2, 0ul);
    };
    const auto notStarted = std::make_pair(int(DIChildProcessE::not_started), 0ul);
    EXPECT_EQ(notStarted, refusal([&] { child.Wait(0); }));
    EXPECT_EQ(notStarted, refusal([&] { child.ExitCode(); }));
    EXPECT_EQ(notStarted, refusal([&] { child.Kill(); }));
    EXPECT_EQ(notStarted, refusal([&] { child.Communicate("", out, err, 0); }));
    EXPECT_EQ(notStarted, refusal([&] { child.Write("x", 1, 0); }));
    EXPECT_EQ(notStarted, refusal([&] { child.Read(DIChildProcess::standard_output, out, 0); }));
    EXPECT_EQ(notStarted, refusal([&] { child.CloseInput(); }));
    const auto invalid = std::make_pair(int(DIChildProcessE::invalid_argument), 0ul);
    EXPECT_EQ(invalid, refusal([&] { child.Environment("A=B", "x"); }));
    EXPECT_EQ(invalid, refusal([&] { child.Environment("", "x"); }));
    EXPECT_EQ(invalid, refusal([&] { child.RemoveEnvironment("A=B"); }));
    EXPECT_EQ(invalid, refusal([&] { child.Output(DIChildProcess::merged); }));
    EXPECT_EQ(invalid, refusal([&] { child.Input(DIChildProcess::file, nullptr); }));
    EXPECT_EQ(0u, child.Id());
    child.NoWindow(1); // accepted, and means nothing here
    child.Start();
    const auto started = std::make_pair(int(DIChildProcessE::already_started), 0ul);
    EXPECT_EQ(started, refusal([&] { child.Start(); }));
    EXPECT_EQ(started, refusal([&] { child.Directory("/"); }));
    EXPECT_EQ(started, refusal([&] { child.Environment("A", "x"); }));
    EXPECT_EQ(started, refusal([&] { child.KillOnClose(1); }));
    EXPECT_EQ(started, refusal([&] { child.NoWindow(1); }));
    EXPECT_EQ(std::make_pair(int(DIChildProcessE::io_failed), 6ul),
              refusal([&] { child.Read(DIChildProcess::standard_output, out, 0); }));
    EXPECT_EQ(1, child.Wait(kGuard));
}

// The child's Handle() is waited on beside other objects, and ends the
// wait once the child has ended (not before).
TEST(DIChildProcessTest, HandleEndsAWaitOnSeveralObjects) {
    DIEvent stop(nullptr, DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    DIChildProcess child(LineOf(Probe(), {"tee"}));
    EXPECT_EQ(nullptr, child.Handle());
    child.Input(DIChildProcess::pipe);
    child.Output(DIChildProcess::null_device);
    child.Error(DIChildProcess::null_device);
    child.Start();
    ASSERT_NE(nullptr, child.Handle());
    EXPECT_TRUE(DIWaitAny({stop, child.Handle()}, 0).TimedOut());
    child.CloseInput(); // the child reads its end and exits
    const DIWaitResult result = DIWaitAny({stop, child.Handle()}, kGuard);
    EXPECT_EQ(1, result.index);
    EXPECT_EQ(1, child.Wait(0));
    EXPECT_EQ(0u, child.ExitCode());
    // It stays signalled, and a wait for all takes it with a set event.
    stop.Set();
    EXPECT_EQ(0, DIWaitAll({stop, child.Handle()}, kGuard).index);
}

} // namespace
