// Reads, writes, polls and file locks on descriptors, each retried when a
// signal interrupts it, so that callers see only real outcomes. A header
// alone.
#pragma once

#include "internal/posix/Deadline.h"
#include "internal/posix/PosixHandles.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

namespace di::detail {

/// poll() until one of fds is ready or deadline passes: the number ready,
/// 0 when time ran out, -1 with errno on failure.
inline int PollUntil(pollfd* fds, nfds_t count, const Deadline& deadline) noexcept {
    for (;;) {
        const int ready = ::poll(fds, count, deadline.Remaining());
        if (ready >= 0 || errno != EINTR)
            return ready;
        if (deadline.Remaining() == 0)
            return 0;
    }
}

/// read() once, again after EINTR: the bytes read, 0 at the end, -1 with
/// errno (EAGAIN when a non-blocking descriptor has nothing yet).
inline ssize_t ReadSome(int fd, void* data, std::size_t length) noexcept {
    for (;;) {
        const ssize_t got = ::read(fd, data, length);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

/// write() once, again after EINTR, without raising SIGPIPE in this
/// process: a pipe whose reader is gone gives -1 with EPIPE instead (the
/// signal is held back in this thread for the call and a SIGPIPE the call
/// raised is taken away, so the process's own handling never sees it).
inline ssize_t WriteSome(int fd, const void* data, std::size_t length) noexcept {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // A SIGPIPE already pending here is the caller's, not this write's.
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written;
    do
        written = ::write(fd, data, length);
    while (written < 0 && errno == EINTR);
    if (written < 0 && errno == EPIPE && !alreadyPending) {
        const ErrnoKeeper keep;
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR)
            ;
    }
    {
        const ErrnoKeeper keep;
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    return written;
}

/// Moves fd to a descriptor of at least 3, close-on-exec, closing the old
/// one: a standard stream number must stay free for the child's streams.
/// The descriptor (fd itself when already 3 or more), -1 with errno.
inline int AboveStandardStreams(int fd) noexcept {
    if (fd >= 3)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const ErrnoKeeper keep;
    ::close(fd);
    return moved;
}

/// flock(fd, operation): 0, or -1 with errno (never EINTR).
inline int Flock(int fd, int operation) noexcept {
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

/// An exclusive flock on a descriptor held for a scope: taken (waiting for
/// it) when made, given back when it goes. Held() is false when the system
/// refused it.
class ScopedFileLock {
public:
    explicit ScopedFileLock(int fd) noexcept : fd_(fd), held_(fd >= 0 && Flock(fd, LOCK_EX) == 0) {}
    ScopedFileLock(const ScopedFileLock&) = delete;
    ScopedFileLock& operator=(const ScopedFileLock&) = delete;
    ~ScopedFileLock() {
        if (held_) {
            const ErrnoKeeper keep;
            Flock(fd_, LOCK_UN);
        }
    }
    bool Held() const noexcept { return held_; }

private:
    int fd_;
    bool held_;
};

} // namespace di::detail
