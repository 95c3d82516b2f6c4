// Test support: the second process of the sync tests (di_posix_sync_partner),
// started with its part and names, joined or killed within the guard time.
#pragma once

#include "posix/sync/SyncSupport.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ditest {

class PartnerProcess {
public:
    /// Starts the partner with these arguments; Pid() is 0 when it failed.
    explicit PartnerProcess(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kPartner));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, kPartner, nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        else
            pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    }
    PartnerProcess(const PartnerProcess&) = delete;
    PartnerProcess& operator=(const PartnerProcess&) = delete;
    ~PartnerProcess() {
        if (pid_ > 0 && !reaped_)
            Kill();
        if (pidfd_ >= 0)
            close(pidfd_);
    }

    pid_t Pid() const { return pid_; }

    /// Waits at most kGuard for the end: the exit code, or -1 (the partner is
    /// then killed) when it did not end in time or was ended by a signal.
    int Join() {
        if (pid_ <= 0 || reaped_)
            return -1;
        pollfd fd{pidfd_, POLLIN, 0};
        int r;
        do
            r = poll(&fd, 1, static_cast<int>(kGuard));
        while (r < 0 && errno == EINTR);
        if (r != 1) {
            Kill();
            return -1;
        }
        return Reap();
    }

    /// Ends the partner at once (SIGKILL) and waits for it.
    void Kill() {
        if (pid_ <= 0 || reaped_)
            return;
        kill(pid_, SIGKILL);
        Reap();
    }

private:
    int Reap() {
        int status = 0;
        pid_t r;
        do
            r = waitpid(pid_, &status, 0);
        while (r < 0 && errno == EINTR);
        reaped_ = true;
        return r == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static constexpr const char* kPartner = DI_TEST_SYNC_PARTNER;
    pid_t pid_ = 0;
    int pidfd_ = -1;
    bool reaped_ = false;
};

} // namespace ditest
