/*
 * Gives each registry test an empty key of its own and runs the partner program as a child
 * process. RunPartner and StartPartner each make a close-on-exec pipe, hand its write end to Spawn
 * and close their own copy at once. RunPartner then drains the pipe and collects the child through
 * WaitPartner. After StartPartner the caller holds both the read descriptor and the pid, and has
 * to close the one and pass the other to WaitPartner.
 */
#include "RegistryFixture.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ditest {

namespace {

constexpr int kPartnerWaitMs = 60000;

// A negative descriptor leaves that stream as inherited. Gives the child's pid, or -1 when it
// could not be started.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            int outWrite, int reportWrite) {
    std::vector<std::string> args{DI_TEST_REGISTRY_PARTNER};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers refer into the strings of args, so args must not change until posix_spawn has
    // returned; envp depends on env in the same way.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The entries given replace those of the same name.
    std::vector<std::string> env(environment);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // Compares up to and including the '=': given "A=1", an inherited "A=2" is dropped but
        // "AB=2" is kept. Each given entry needs an '=', because without one the compared length
        // is 0 and everything matches.
        for (const std::string& given : environment)
            replaced = replaced ||
                       entry.compare(0, given.find('=') + 1, given, 0, given.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outWrite >= 0)
        posix_spawn_file_actions_adddup2(&actions, outWrite, 1);
    if (reportWrite >= 0)
        posix_spawn_file_actions_adddup2(&actions, reportWrite, 3);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

void PosixRegistryTest::SetUp() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::string("Software\\DITest\\") + test->test_suite_name() + "." + test->name();
    // Parameterised tests have '/' in their suite and test names.
    for (char& c : path_)
        if (c == '/')
            c = '_';
    DIRegKey user = DIRegKey::CurrentUser();
    RWCString failed;
    long status = 0;
    // Removes what an interrupted run may have left. The result is not checked, since normally
    // there is nothing to delete.
    user.DeleteTree(path_.c_str(), 0, failed, status);
    const DIRegKey made(user, path_.c_str(), KEY_ALL_ACCESS, "", nullptr);
    ASSERT_EQ(0, made.ErrorState());
}

void PosixRegistryTest::TearDown() {
    DIRegKey user = DIRegKey::CurrentUser();
    RWCString failed;
    long status = 0;
    EXPECT_EQ(1, user.DeleteTree(path_.c_str(), 0, failed, status)) << status;
}

PartnerResult RunPartner(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    PartnerResult result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = Spawn(arguments, environment, out[1], -1);
    // While this process held a write end, read would never report end of file and the loop would
    // last until the deadline.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return result;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kPartnerWaitMs);
    char buffer[4096];
    for (;;) {
        // Recomputed on each turn, so a partner that keeps writing cannot extend the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{out[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    // Closed before the wait, so a partner still writing gets an error instead of blocking on a
    // full pipe.
    close(out[0]);
    result.exitCode = WaitPartner(pid);
    return result;
}

pid_t StartPartner(const std::vector<std::string>& arguments, int& reportRead,
                   const std::vector<std::string>& environment) {
    int report[2];
    reportRead = -1;
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = Spawn(arguments, environment, -1, report[1]);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return -1;
    }
    reportRead = report[0];
    return pid;
}

int WaitPartner(pid_t pid) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kPartnerWaitMs);
    int status = 0;
    for (;;) {
        // waitpid has no timeout, hence the polling every 2 ms.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string UserStoreFile() {
    const char* base = std::getenv("XDG_CONFIG_HOME");
    return std::string(base ? base : "") + "/di/registry/current_user.db";
}

} // namespace ditest
