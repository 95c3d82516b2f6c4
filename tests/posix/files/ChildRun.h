// Test support for the files and system tests on POSIX systems: a helper
// program started as a real second process, its standard streams on pipes
// (or its error stream sent elsewhere), with every read and wait bounded.
// The child is killed and reaped when the object goes, whatever happened.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ditest {

/// Every wait of a test on its child ends within this.
constexpr int kChildTimeoutMs = 30000;

class ChildRun {
public:
    /// Where the child's error stream goes: a pipe the test reads, nowhere
    /// (closed), a file, or a pipe whose reader is gone before it starts.
    enum class ErrorStream { pipe, closed, file, broken };

    /// A child that is gone makes a write fail, rather than end the test.
    ChildRun() { std::signal(SIGPIPE, SIG_IGN); }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;
    ~ChildRun() {
        CloseAll();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    /// Starts program with args (args[0] is the child's argument 0, which
    /// may differ from program). With ErrorStream::file the error stream
    /// goes to errorFile (opened for writing). False when it cannot start.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               ErrorStream error = ErrorStream::pipe, const std::string& errorFile = "") {
        int in[2], out[2], err[2] = {-1, -1};
        if (::pipe2(in, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return false;
        }
        const bool errorPipe = error == ErrorStream::pipe || error == ErrorStream::broken;
        if (errorPipe && ::pipe2(err, O_CLOEXEC) != 0) {
            for (int fd : {in[0], in[1], out[0], out[1]})
                ::close(fd);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (error == ErrorStream::broken) {
            ::close(err[0]);
            err[0] = -1;
        }
        if (errorPipe)
            posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        else if (error == ErrorStream::closed)
            posix_spawn_file_actions_addclose(&actions, 2);
        else
            posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (err[1] >= 0)
            ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0) {
            pid_ = -1;
            CloseAll();
            return false;
        }
        return true;
    }

    /// The next line the child writes on its output, without the line
    /// break; false at the end of the output or when none comes in time.
    bool ReadLine(std::string& line) {
        for (;;) {
            const std::size_t end = outText_.find('\n');
            if (end != std::string::npos) {
                line = outText_.substr(0, end);
                outText_.erase(0, end + 1);
                return true;
            }
            if (!ReadMore(out_, outText_))
                return false;
        }
    }

    /// Writes text to the child's input.
    bool Write(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    /// Ends the child's input: it reads the end.
    void CloseInput() { CloseOne(in_); }

    /// Sends the child a signal.
    void Signal(int signal) {
        if (pid_ > 0)
            ::kill(pid_, signal);
    }

    /// Everything the child writes on its output and error pipe until it
    /// closes both, then its exit status; false when that takes too long.
    bool Finish(std::string& output, std::string& error, int& status) {
        CloseInput();
        const auto deadline = Clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
        while (out_ >= 0 || err_ >= 0) {
            pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            const int left = Left(deadline);
            const int ready = ::poll(fds, 2, left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            for (int i = 0; i < 2; ++i) {
                int& fd = i == 0 ? out_ : err_;
                std::string& text = i == 0 ? outText_ : errText_;
                if (fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    if (!ReadOnce(fd, text))
                        CloseOne(fd);
            }
        }
        output = outText_;
        error = errText_;
        return Wait(status, deadline);
    }

    /// Waits for the child to end (its output may stay unread).
    bool WaitForEnd(int& status) {
        return Wait(status, Clock::now() + std::chrono::milliseconds(kChildTimeoutMs));
    }

private:
    using Clock = std::chrono::steady_clock;

    static int Left(Clock::time_point deadline) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return ms > 0 ? static_cast<int>(ms) : 0;
    }

    // One read into text; false at the end or on failure.
    static bool ReadOnce(int fd, std::string& text) {
        char buffer[4096];
        ssize_t n;
        do
            n = ::read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false;
        text.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    // Waits for fd to have data (bounded), then reads once.
    static bool ReadMore(int fd, std::string& text) {
        if (fd < 0)
            return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
        for (;;) {
            pollfd p = {fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, Left(deadline));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            return ReadOnce(fd, text);
        }
    }

    // Waits on a descriptor of the process itself, so the wait is bounded
    // without polling the process's state.
    bool Wait(int& status, Clock::time_point deadline) {
        if (pid_ <= 0)
            return false;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd < 0)
            return false;
        int ready;
        do {
            pollfd p = {pidfd, POLLIN, 0};
            ready = ::poll(&p, 1, Left(deadline));
        } while (ready < 0 && errno == EINTR);
        ::close(pidfd);
        if (ready <= 0)
            return false;
        if (::waitpid(pid_, &status, 0) != pid_)
            return false;
        pid_ = -1;
        return true;
    }

    static void CloseOne(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void CloseAll() {
        CloseOne(in_);
        CloseOne(out_);
        CloseOne(err_);
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string outText_, errText_;
};

} // namespace ditest
