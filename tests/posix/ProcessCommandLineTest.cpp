// The process's own command line on a native build: a child started with
// hostile arguments reads them back through DICommandLine() with every
// boundary where it was. The parser's rules keep a backslash that escapes a
// quote or ends a quoted argument as two, and drop one before a blank or at
// the end of an unquoted argument; the table says so where it happens.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kHelper = DI_TEST_PRINT_COMMAND_LINE;
const int kTimeoutMs = 30000;

// Starts the helper with args, collects what it writes and waits for it,
// all within kTimeoutMs; false (with why) when any of that fails.
bool RunHelper(const std::vector<std::string>& args, std::string& output, std::string& why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = "pipe failed";
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kHelper));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kHelper, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        why = "posix_spawn failed";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    auto left = [&deadline] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
        return ms > 0 ? static_cast<int>(ms) : 0;
    };
    bool timedOut = false;
    for (;;) {
        pollfd p = {fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, left());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (!timedOut) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            why = "waitpid failed";
            return false;
        }
        if (left() == 0)
            timedOut = true;
        else
            usleep(1000);
    }
    if (timedOut) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        why = "the helper did not finish in time";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "the helper failed";
        return false;
    }
    return true;
}

// The helper's output: the count, then each argument as length:bytes.
bool ParseArguments(const std::string& output, std::vector<std::string>& arguments) {
    std::size_t p = output.find('\n');
    if (p == std::string::npos)
        return false;
    const unsigned long count = std::strtoul(output.substr(0, p).c_str(), nullptr, 10);
    ++p;
    for (unsigned long i = 0; i < count; ++i) {
        const std::size_t colon = output.find(':', p);
        if (colon == std::string::npos)
            return false;
        const std::size_t length = std::strtoul(output.substr(p, colon - p).c_str(), nullptr, 10);
        if (colon + 1 + length + 1 > output.size() || output[colon + 1 + length] != '\n')
            return false;
        arguments.push_back(output.substr(colon + 1, length));
        p = colon + 1 + length + 1;
    }
    return p == output.size();
}

TEST(ProcessCommandLineTest, ChildReadsBackEveryArgumentBoundary) {
    struct Case {
        const char* what;
        std::vector<std::string> given;
        std::vector<std::string> read; // what DICommandLine reads after argument 0
    };
    const Case cases[] = {
        {"escaped quote then another", {"q\\\"r", "x"}, {"q\\\\\"r", "x"}},
        {"blanks", {"two words", "tab\there", " lead", "trail "}, {}},
        {"quotes", {"say \"hi\"", "\"", "\"\"", "a\"b c"}, {}},
        {"empty first and between", {"", "x", "", "y"}, {}},
        {"empty last", {"x", ""}, {}},
        {"only empty", {""}, {}},
        {"quoted with a final backslash", {"a b\\", "c"}, {"a b\\\\", "c"}},
        {"backslash before a blank in quotes", {"a\\ b", "c"}, {"a b", "c"}},
        {"unquoted final backslash", {"end\\", "y"}, {"end", "y"}},
        {"backslashes inside", {"\\\\server\\share", "C:\\dir\\file"}, {}},
        {"line breaks", {"new\nline", "vertical\vtab", "\r"}, {}},
        {"shell characters", {"*", "$HOME", "&|;<>", "'single'", "`x`"}, {}},
        {"UTF-8", {"gr\xc3\xbc\xc3\x9f dich", "\xe2\x82\xac"}, {}},
        {"quote backslash mixes",
         {"\\\"", "x\\\\\"y", "\"\\"},
         {"\\\\\"", "x\\\\\\\\\"y", "\"\\\\"}},
    };
    for (const Case& c : cases) {
        std::string output, why;
        ASSERT_TRUE(RunHelper(c.given, output, why)) << c.what << ": " << why;
        std::vector<std::string> arguments;
        ASSERT_TRUE(ParseArguments(output, arguments)) << c.what << ": output [" << output << "]";
        const std::vector<std::string>& expected = c.read.empty() ? c.given : c.read;
        ASSERT_EQ(expected.size() + 1, arguments.size()) << c.what << ": output [" << output << "]";
        EXPECT_EQ(kHelper, arguments[0]) << c.what;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], arguments[i + 1]) << c.what << ", argument " << i + 1;
    }
}

} // namespace
