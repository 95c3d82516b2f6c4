// DIChildProcessE is thrown by DIChildProcess: a program that cannot be
// found or run, a command line or an argument that cannot reach the child
// as given, a working directory that is no directory, a failure of a
// standard-stream pipe, or an operation that needs a started (or not yet
// started, or ended) child. Besides DIE's reason and explanation it keeps
// the system's error code it was built from (0 when none). Throws pass a
// text that names what failed; the default texts appear once a reason is
// set or Explanation(nullptr) is called.
#pragma once

#include "di/DIE.h"

class DI_API DIChildProcessE : public DIE {
public:
    /// Why a child-process operation failed, with each reason's default text.
    enum reason {
        program_not_found,     ///< "Program not found"
        access_denied,         ///< "Access denied"
        command_line_too_long, ///< "Command line too long"
        invalid_argument,      ///< "Argument that cannot be passed safely"
        bad_directory,         ///< "Bad working directory"
        start_failed,          ///< "The child process could not be started"
        io_failed,             ///< "Input or output of the child process failed"
        not_started,           ///< "The child process has not been started"
        already_started,       ///< "The child process has already been started"
        still_running,         ///< "The child process has not ended"
        kill_failed            ///< "The child process could not be ended"
    };

    /// The reason, the system's error code (0 for none), the throw site and
    /// the explanation (empty when null); file and line are not kept.
    DIChildProcessE(reason r, unsigned long code, const char* file, int line,
                    const char* explanation);
    /// Copies reason, explanation and system code.
    DIChildProcessE(const DIChildProcessE& other);
    /// Copies reason and explanation; the target keeps its own SystemCode().
    DIChildProcessE& operator=(const DIChildProcessE& other);
    ~DIChildProcessE() override;

    /// The reason as DIE keeps it.
    int Reason() const override;
    /// Sets the reason; the explanation becomes its default text.
    void Reason(reason r);
    using DIE::Reason;

    /// The system's error code (GetLastError) behind the failure, 0 when the
    /// library refused before asking the system. On POSIX systems: the
    /// Win32 code of the errno value, as Windows gives it for the same
    /// failure (ENOENT 2, EACCES 5, ENOEXEC 193, EPIPE 109, EBADF 6; an errno
    /// without one as 0x20000000 | errno, E2BIG so).
    unsigned long SystemCode() const { return code_; }

private:
    const char* DefaultExplanation() override;

    unsigned long code_;
};
