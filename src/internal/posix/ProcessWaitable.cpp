/*
 * Lets a wait treat the end of a process as a signal, by polling a pidfd. The factories differ
 * only in where the descriptor comes from: opened from a pid, taken over from the caller, or left
 * empty for the current process. TryTake tests the descriptor without blocking; BeforeSleep tells
 * the waiter what to sleep on.
 */
#include "internal/posix/ProcessWaitable.h"

#include "internal/posix/PosixHandles.h"

#include <new>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace di::detail {

namespace {

class ProcessWaitable final : public Waitable {
public:
    explicit ProcessWaitable(OwnedFd pidfd) noexcept
        : Waitable(WaitableKind::process), pidfd_(std::move(pidfd)) {}

    Taken TryTake(WaitPoint&) noexcept override {
        if (!pidfd_)
            return Taken::no;
        // Timeout 0 only tests. Nothing is read from the pidfd, so an ended process stays
        // signalled for later waits.
        pollfd fd{pidfd_.Get(), POLLIN, 0};
        return poll(&fd, 1, 0) == 1 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) ? Taken::yes
                                                                                   : Taken::no;
    }

    bool BeforeSleep(WaitPoint& point) noexcept override {
        if (pidfd_) {
            point.fd = pidfd_.Get();
        } else {
            // This process: a word that nobody wakes.
            point.word = &never_;
            // Matches never_, which stays 0, so a futex wait on it does not return at once for a
            // changed value.
            point.expected = 0;
            point.privateWord = true;
        }
        return true;
    }

private:
    OwnedFd pidfd_;
    std::atomic<std::uint32_t> never_{0};
};

} // namespace

Waitable* OpenProcessWaitable(pid_t pid) noexcept {
    if (pid <= 0) {
        errno = ESRCH;
        return nullptr;
    }
    OwnedFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd)
        return nullptr;
    return new (std::nothrow) ProcessWaitable(std::move(pidfd));
}

Waitable* AdoptProcessWaitable(int pidfd) noexcept {
    // Owned before the allocation, so a failed one still closes the caller's descriptor.
    OwnedFd owned(pidfd);
    if (!owned)
        return nullptr;
    return new (std::nothrow) ProcessWaitable(std::move(owned));
}

Waitable* CurrentProcessWaitable() noexcept {
    return new (std::nothrow) ProcessWaitable(OwnedFd());
}

} // namespace di::detail
