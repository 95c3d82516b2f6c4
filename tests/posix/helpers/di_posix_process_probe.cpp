// Test helper for DIChildProcess on POSIX systems: one program, a mode per
// first argument.
//   args ...            writes each argument after the mode as a hex line
//   cwd                 writes its working directory
//   env NAME...         writes NAME=value, or NAME unset, for each name
//   block               writes each entry of its environment, in its order
//   fds FD...           for each descriptor number: "open" or "closed";
//                       then "extra N" for every other open descriptor
//                       above 2, then "done"; then reads its input to the end
//   exit N              ends with exit code N
//   signal N            ends by signal N
//   tee                 copies its input to its output and its error
//   grandchild          starts itself as "sleep" (streams on the null
//                       device, in this process group), writes the new
//                       process's id, then sleeps as it does
//   keeper              starts itself as "sleep" through DIChildProcess with
//                       KillOnClose, writes the new process's id, sleeps
//   sleep               sleeps until ended (at most 60 s)
//   ready               writes "ready", then sleeps as "sleep" does
//   no-pidfd            makes pidfd_open fail with ENOSYS in this process
//                       (a seccomp filter), then runs itself as "ready"
//                       and as "exit 7" through DIChildProcess, waiting
//                       without a pidfd; writes what it saw, one line each
#include "di/DIChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cstddef>

#include <dirent.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace {

void WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t put = write(fd, data, length);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            std::exit(3);
        data += put;
        length -= static_cast<std::size_t>(put);
    }
}

void Print(const std::string& text) {
    WriteAll(1, text.data(), text.size());
}

void DrainInput() {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        return;
    }
}

[[noreturn]] void SleepUntilEnded() {
    alarm(60);
    for (;;)
        pause();
}

std::string Self() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        std::exit(4);
    return std::string(path, static_cast<std::size_t>(length));
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// pidfd_open fails with ENOSYS from here on, as on a kernel before 5.3.
bool WithoutPidfd() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
           syscall(SYS_pidfd_open, getpid(), 0) < 0 && errno == ENOSYS;
}

DICommandLine SelfAs(const char* mode, const char* argument = nullptr) {
    DICommandLine line("");
    line.AppendArgument(Self().c_str());
    line.AppendArgument(mode);
    if (argument)
        line.AppendArgument(argument);
    return line;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    if (mode == "args") {
        for (int i = 2; i < argc; ++i)
            Print(Hex(argv[i]) + "\n");
    } else if (mode == "cwd") {
        char directory[4096];
        if (!getcwd(directory, sizeof directory))
            return 3;
        Print(std::string(directory) + "\n");
    } else if (mode == "env") {
        for (int i = 2; i < argc; ++i) {
            const char* value = std::getenv(argv[i]);
            Print(std::string(argv[i]) + (value ? "=" + std::string(value) : " unset") + "\n");
        }
    } else if (mode == "block") {
        for (char** entry = environ; *entry; ++entry)
            Print(std::string(*entry) + "\n");
    } else if (mode == "fds") {
        std::vector<int> named;
        for (int i = 2; i < argc; ++i) {
            named.push_back(std::atoi(argv[i]));
            Print(fcntl(named.back(), F_GETFD) >= 0 ? "open\n" : "closed\n");
        }
        DIR* listing = opendir("/proc/self/fd");
        if (!listing)
            return 3;
        const int own = dirfd(listing);
        while (const dirent* entry = readdir(listing)) {
            if (entry->d_name[0] == '.')
                continue;
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != own)
                Print("extra " + std::to_string(fd) + "\n");
        }
        closedir(listing);
        Print("done\n");
        DrainInput();
    } else if (mode == "exit" && argc > 2) {
        return static_cast<int>(std::strtoul(argv[2], nullptr, 10));
    } else if (mode == "signal" && argc > 2) {
        const int number = std::atoi(argv[2]);
        std::signal(number, SIG_DFL);
        raise(number);
        return 5;
    } else if (mode == "tee") {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t got = read(0, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            WriteAll(1, buffer.data(), static_cast<std::size_t>(got));
            WriteAll(2, buffer.data(), static_cast<std::size_t>(got));
        }
    } else if (mode == "grandchild") {
        const std::string self = Self();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd = 0; fd < 3; ++fd)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
        char* const arguments[] = {const_cast<char*>(self.c_str()), const_cast<char*>("sleep"),
                                   nullptr};
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            return 4;
        Print(std::to_string(pid) + "\n");
        SleepUntilEnded();
    } else if (mode == "keeper") {
        DIChildProcess child(SelfAs("sleep"));
        child.KillOnClose(1);
        child.Input(DIChildProcess::null_device);
        child.Output(DIChildProcess::null_device);
        child.Error(DIChildProcess::null_device);
        child.Start();
        Print(std::to_string(child.Id()) + "\n");
        SleepUntilEnded();
    } else if (mode == "no-pidfd") {
        if (!WithoutPidfd())
            return 6;
        DIChildProcess running(SelfAs("ready"));
        running.Input(DIChildProcess::null_device);
        running.Output(DIChildProcess::pipe);
        running.Error(DIChildProcess::null_device);
        running.Start();
        RWCString line;
        while (line.std().find('\n') == std::string::npos)
            if (running.Read(DIChildProcess::standard_output, line, 30000) != 1)
                return 7;
        Print("handle " + std::string(running.Handle() ? "made" : "null") + "\n");
        Print("running wait " + std::to_string(running.Wait(20)) + "\n");
        running.Kill();
        Print("killed wait " + std::to_string(running.Wait(30000)) + "\n");
        Print("killed code " + std::to_string(running.ExitCode()) + "\n");
        DIChildProcess exiting(SelfAs("exit", "7"));
        exiting.Start();
        Print("exit wait " + std::to_string(exiting.Wait(30000)) + "\n");
        Print("exit code " + std::to_string(exiting.ExitCode()) + "\n");
    } else if (mode == "sleep") {
        SleepUntilEnded();
    } else if (mode == "ready") {
        Print("ready\n");
        SleepUntilEnded();
    } else {
        return 2;
    }
    return 0;
}
