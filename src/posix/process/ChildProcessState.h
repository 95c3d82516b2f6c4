// What a DIChildProcess holds on POSIX systems: its settings until
// Start(), then the child's id, a pidfd to wait on where the kernel has
// one, what its end was, and the parent's ends of the standard-stream
// pipes (non-blocking, close-on-exec). Shared by the class's start
// (DIChildProcess.cpp) and its input and output (DIChildProcessIo.cpp).
#pragma once

#include "di/DIChildProcess.h"
#include "internal/posix/PosixHandles.h"
#include "posix/process/ChildEnvironment.h"

#include <memory>
#include <string>

#include <sys/types.h>

struct DIChildProcess::State {
    struct Stream {
        stream_mode mode = inherit;
        std::string path;
    };

    DICommandLine line{""};
    std::string directory;
    std::unique_ptr<di::detail::ChildEnvironment> environment; ///< null: the parent's
    Stream streams[3];                                         ///< input, output, error
    bool killOnClose = false;

    pid_t pid = 0;             ///< 0 before Start()
    di::detail::OwnedFd pidfd; ///< invalid where the kernel has no pidfd_open
    bool ended = false;        ///< the child ended (its status is read, not reaped)
    bool statusKnown = false;  ///< false when another waiter reaped it
    int statusCode = 0;        ///< siginfo's si_code: CLD_EXITED, CLD_KILLED, CLD_DUMPED
    int statusValue = 0;       ///< its si_status: the exit code or the signal
    bool killed = false;       ///< Kill() ended it while it ran
    HANDLE handle = nullptr;   ///< the child in the handle table, for waits

    di::detail::OwnedFd input;
    di::detail::OwnedFd outputs[2]; ///< standard output, standard error
    bool outputEnded[2] = {false, false};
};

namespace di::detail {

/// Throws DIChildProcessE with reason r, the system's code and the text.
[[noreturn]] void ThrowChild(DIChildProcessE::reason r, unsigned long code,
                             const std::string& text);

/// Throws not_started unless the child has been started.
void RefuseBeforeStart(const DIChildProcess::State& state);

/// Whether the child ended within timeout ms (its status then kept in
/// state, the child not reaped); throws io_failed when it cannot be asked.
bool ChildEnded(DIChildProcess::State& state, unsigned long timeout);

} // namespace di::detail
