// DIChildProcess starts a program as a child process with its arguments
// whole and nothing of the parent's leaked into it, and then waits for it,
// talks to it over its standard streams or ends it with every process it
// started.
//
// - The command line is DICommandLine::QuotedCommandLine's: the child reads
//   back exactly the arguments given. A batch file (.bat or .cmd, in every
//   name form) runs through cmd.exe /d /s /c with cmd.exe's quoting, and an
//   argument that cmd.exe cannot take literally is refused before anything
//   runs.
// - A program named without a directory is searched for in this program's
//   directory, the system directory, the Windows directory and the
//   absolute directories of PATH (the child's PATH when it is changed
//   here), never in the current directory; without an extension, ".exe" is
//   added.
// - The child inherits only the handles of its standard streams (the
//   system's handle list, PROC_THREAD_ATTRIBUTE_HANDLE_LIST). Where the
//   system lacks it, Start() fails with start_failed rather than leak.
// - The child runs in a job object of its own, so Kill() ends it and every
//   process it started; with KillOnClose the tree also ends when this
//   object goes or this process ends.
// - Communicate() writes the input and reads both outputs over overlapped
//   pipes, without a thread and without deadlock whatever the sizes.
// Texts (program, arguments, directory, environment) are in the process's
// ANSI code page (UTF-8 under the UTF-8 manifest); they reach the system
// through its wide calls, whole.
//
// On POSIX systems:
// - The argument vector reaches the child as it is, byte for byte: nothing
//   is quoted or converted, and no encoding is refused (only a NUL, which
//   no argument can carry). The child is started with posix_spawn, or with
//   fork and exec when KillOnClose is on (or the C library cannot close
//   descriptors in the child).
// - A program name holding a '/' is used as given (relative to this
//   process's working directory). A bare name is searched for in the
//   absolute directories of PATH (the child's when it is changed here;
//   confstr(_CS_PATH) when there is none), in order; never in the current
//   directory, this program's directory, an empty or a relative entry.
//   A file found that this process may not run is passed over, as execvp
//   does. Nothing is added to the name (no ".exe").
// - A .bat or .cmd name means nothing special: the file runs as any other
//   (a script needs its "#!" line and the execute bit), with no cmd.exe and
//   none of its refusals.
// - The child gets only the standard streams chosen here: every other
//   descriptor, close-on-exec or not, opened by any thread, is closed in
//   the child (posix_spawn's closefrom action, or close_range after fork).
// - The child leads a session and process group of its own (setsid), its
//   signal mask empty and every signal at its default action. Kill and
//   KillOnClose send SIGKILL to that group: a descendant that left it
//   (setsid, setpgid, a daemon) is not reached, where a Windows job holds
//   every descendant. Having no controlling terminal, the child gets no
//   terminal signals (Ctrl+C), though inherited terminal streams work.
// - The child is not reaped while this object lives, so its id is never
//   another process's; one still running when the object goes is reaped
//   by a later child object's Start or destructor once it has ended.
//   A program that reaps children itself (waitpid(-1), SIGCHLD ignored)
//   takes the exit code away: ExitCode then throws still_running (ECHILD,
//   code 128).
// - Communicate, Write and Read poll() the non-blocking pipes in the
//   calling thread. Wait sleeps on a pidfd; on a kernel without
//   pidfd_open (before Linux 5.3) it looks again at intervals of up to 50 ms.
// - SystemCode() of a DIChildProcessE is the Win32 code of the errno value
//   (DIChildProcessE.h).
//
// Failures throw DIChildProcessE. The object owns its handles and closes
// them once; it is neither copied nor moved. Its destructor never blocks
// and never throws: a child still running goes on unless KillOnClose asked.
//
// Example: examples/child/main.cpp
#pragma once

#include "di/DIChildProcessE.h"
#include "di/DICommandLine.h"
#include "di/DIExport.h"
#include "di/RWCString.h"

#include "di/DIWin32Types.h"

class DI_API DIChildProcess {
public:
    /// Where a standard stream of the child goes.
    enum stream_mode : int {
        inherit,     ///< this process's own stream (the default)
        null_device, ///< the null device: reads end at once, writes vanish
        file,        ///< a file: read for input, created (or emptied) for output
        pipe,        ///< a pipe to this object: Write, Read, Communicate
        merged       ///< Error only: the same place as the output
    };
    /// One of the child's outputs, for Read.
    enum output_stream : int { standard_output, standard_error };

    /// A child running commandLine: argument 0 is the program, the others
    /// its arguments. Starts nothing.
    explicit DIChildProcess(const DICommandLine& commandLine);
    /// A child running program with each entry of arguments as an argument
    /// (arguments[0] is the first argument, not a program).
    DIChildProcess(const char* program, const DICommandLine& arguments);
    DIChildProcess(const DIChildProcess&) = delete;
    DIChildProcess& operator=(const DIChildProcess&) = delete;
    /// Closes every handle held without waiting; with KillOnClose the child
    /// and every process it started end. Never throws.
    ~DIChildProcess();

    /// The settings below apply to Start(); after it they throw
    /// DIChildProcessE (already_started), changing nothing.

    /// The child's working directory; null or empty for this process's.
    /// Checked by Start() (bad_directory).
    void Directory(const char* directory);
    /// Sets name to value in the child's environment, a copy of this
    /// process's made at the first change (names compared without case).
    /// Throws invalid_argument for an empty name or one holding '=', or a
    /// name or value that is no text of the code page; nothing changes then.
    /// On POSIX systems: names are compared byte for byte ("Path" and "PATH"
    /// are two), entries keep environ's order (a new one goes last), and
    /// any bytes are taken.
    void Environment(const char* name, const char* value);
    /// Removes name from the child's environment (nothing when absent);
    /// throws as Environment does for a bad name.
    void RemoveEnvironment(const char* name);
    /// Empties the child's environment; Environment may then add to it.
    void ClearEnvironment();
    /// Where the child's standard input, output and error go; path names
    /// the file for mode file and is ignored otherwise. merged is for Error
    /// only (invalid_argument elsewhere), and so is a file without a path.
    void Input(stream_mode mode, const char* path = nullptr);
    void Output(stream_mode mode, const char* path = nullptr);
    void Error(stream_mode mode, const char* path = nullptr);
    /// Nonzero: the child and every process it started end when this object
    /// goes or this process ends. 0 (the default): they go on.
    /// On POSIX systems: the object's end signals the child's process group;
    /// this process's end (however it ends) kills the child alone, by
    /// PR_SET_PDEATHSIG, and so does the end of the thread that called
    /// Start() (Linux ties it to that thread). Not every descendant: see above.
    void KillOnClose(int on);
    /// Nonzero: a console child gets no console window; 0: it gets one when
    /// this process has no console to share. Without a call, nonzero when
    /// this process has no console (a windowed program), so nothing flashes.
    /// On POSIX systems: accepted (and refused after Start) but means nothing.
    void NoWindow(int on);

    /// Starts the child. Throws DIChildProcessE with the system's code:
    /// program_not_found, access_denied, command_line_too_long (past the
    /// 32,767 UTF-16 units of CreateProcess or the 8191 of cmd.exe),
    /// invalid_argument (what the command line or the environment cannot
    /// carry; code 0), bad_directory, start_failed (any other refusal),
    /// io_failed (a pipe or file of a stream could not be made),
    /// already_started. After a throw nothing runs and nothing is held, and
    /// Start() may be called again. On POSIX systems: command_line_too_long
    /// when the arguments and environment pass ARG_MAX (code 0) or exec
    /// refuses them (E2BIG, as for one argument past the kernel's limit);
    /// access_denied for a directory or a file without the execute bit,
    /// start_failed with ENOEXEC for a file that is no program.
    void Start();

    /// The child's process id; 0 before Start().
    unsigned long Id() const;
    /// The child's process handle, still owned by this object (for the
    /// system's wait functions); null before Start().
    /// On POSIX systems: an entry of the library's handle table (for
    /// DIWaitAny and DIWaitAll), signalled once the child ended; null where
    /// the kernel has no pidfd_open.
    HANDLE Handle() const;
    /// 1 when the child ended within timeout ms (at once when it already
    /// had), 0 when it still runs. Throws not_started before Start().
    int Wait(unsigned long timeout);
    /// The child's exit code, any value (259 included). Throws not_started
    /// before Start(), still_running while the child runs.
    /// On POSIX systems: 0 to 255 (exit's low byte); 1 for a child that
    /// Kill() (or Communicate's timeout) ended; 128 + N for one that any
    /// other signal N ended, as a shell reports it.
    unsigned long ExitCode() const;
    /// Ends the child and every process it started (exit code 1) without
    /// waiting: Wait() then sees the end. Throws not_started before Start(),
    /// kill_failed with the system's code when they cannot be ended.
    /// On POSIX systems: SIGKILL to the child's process group and the child.
    void Kill();

    /// Writes input to the child's standard input (a pipe; ignored
    /// otherwise) and closes it, reads the standard output and error that
    /// are pipes to their end into output and error (replaced; left empty
    /// when not pipes), then waits for the child. All within timeout ms: 1
    /// when the child ended, 0 when time ran out, in which case the child
    /// and its processes are ended (Kill) and output and error hold what
    /// came before. An output ends when every process holding its pipe
    /// closed it: a process the child started with its handles keeps it
    /// open until it ends (or time runs out). Throws not_started, io_failed
    /// with the system's code (what was read is kept).
    int Communicate(const RWCString& input, RWCString& output, RWCString& error,
                    unsigned long timeout);
    /// Writes length bytes of data to the child's standard input pipe
    /// within timeout ms: 1 when all were written, 0 when time ran out (part
    /// may have been). Throws not_started, io_failed (no input pipe, or the
    /// child closed it: code 232 or 109). On POSIX systems: 6 (EBADF) for
    /// no pipe, 109 (EPIPE) for a closed one, and no SIGPIPE reaches this
    /// process.
    int Write(const char* data, unsigned long length, unsigned long timeout);
    /// Closes the standard input pipe: the child reads its end. Throws
    /// not_started.
    void CloseInput();
    /// Appends to data what arrives on one output pipe within timeout ms:
    /// 1 when something was read, 0 at the stream's end, -1 when time ran
    /// out (nothing read, nothing lost). Throws not_started, io_failed (no
    /// such pipe, or the system failed).
    int Read(output_stream which, RWCString& data, unsigned long timeout);

    /// What the object holds; defined inside the library only.
    struct State;

private:
    State* state_;
};
