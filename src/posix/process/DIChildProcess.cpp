// DIChildProcess on POSIX systems: settings, Start (posix_spawn or fork +
// exec through ChildSpawn), Wait, ExitCode and Kill over the child's
// process group.
#include "di/DIChildProcess.h"

#include "internal/ScopeExit.h"
#include "internal/posix/DescriptorIo.h"
#include "internal/posix/ErrnoWin32Code.h"
#include "internal/posix/ProcessWaitable.h"
#include "internal/posix/Waitable.h"
#include "posix/process/ChildProcessState.h"
#include "posix/process/ChildSpawn.h"
#include "posix/process/ProgramSearch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using di::detail::OwnedFd;

namespace di::detail {

void ThrowChild(DIChildProcessE::reason r, unsigned long code, const std::string& text) {
    // Callers are given the Win32 code of the errno, as every family reports
    // codes; 0 (refused before the system was asked) stays 0.
    const unsigned long reported = code == 0 ? 0 : Win32CodeFromErrno(static_cast<int>(code));
    throw DIChildProcessE(r, reported, __FILE__, __LINE__, text.c_str());
}

void RefuseBeforeStart(const DIChildProcess::State& state) {
    if (state.pid == 0)
        ThrowChild(DIChildProcessE::not_started, 0, "The child process has not been started");
}

bool ChildEnded(DIChildProcess::State& state, unsigned long timeout) {
    if (state.ended)
        return true;
    const Deadline deadline(timeout);
    int pause = 1; // ms, for a kernel without pidfd_open
    for (;;) {
        siginfo_t info{};
        // WNOWAIT keeps the child a zombie: its id (and its process
        // group's) cannot be reused while this object may still signal it.
        if (::waitid(P_PID, static_cast<id_t>(state.pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
            0) {
            if (info.si_pid == state.pid) {
                state.ended = true;
                state.statusKnown = true;
                state.statusCode = info.si_code;
                state.statusValue = info.si_status;
                return true;
            }
        } else if (errno == ECHILD) {
            // Reaped by someone else: the program waits for children itself,
            // or ignores SIGCHLD.
            state.ended = true;
            return true;
        } else if (errno != EINTR) {
            ThrowChild(DIChildProcessE::io_failed, static_cast<unsigned long>(errno),
                       "Waiting for the child process failed");
        }
        const int left = deadline.Remaining();
        if (left == 0)
            return false;
        if (state.pidfd) {
            pollfd ready{state.pidfd.Get(), POLLIN, 0};
            if (PollUntil(&ready, 1, deadline) < 0)
                ThrowChild(DIChildProcessE::io_failed, static_cast<unsigned long>(errno),
                           "Waiting for the child process failed");
        } else {
            const int step = left < 0 || left > pause ? pause : left;
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            pause = pause < 50 ? pause * 2 : 50;
        }
    }
}

} // namespace di::detail

namespace {

using di::detail::ThrowChild;

// Children whose objects went while they still ran: reaped once they end,
// at the next start or end of any child object, so that none stays a
// zombie for long.
// Never destroyed: a child object may go after static destruction began.
std::mutex& OrphanLock() {
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

std::vector<pid_t>& Orphans() {
    static std::vector<pid_t>* const orphans = new std::vector<pid_t>;
    return *orphans;
}

void ReapOrphans(pid_t add = 0) noexcept {
    try {
        const std::lock_guard<std::mutex> hold(OrphanLock());
        std::vector<pid_t>& orphans = Orphans();
        if (add != 0)
            orphans.push_back(add);
        orphans.erase(std::remove_if(orphans.begin(), orphans.end(),
                                     [](pid_t pid) {
                                         const int got = ::waitpid(pid, nullptr, WNOHANG);
                                         return got == pid || (got < 0 && errno == ECHILD);
                                     }),
                      orphans.end());
    } catch (...) {
        // Out of memory for the list: the child stays a zombie.
    }
}

// The reason of a failed start, by the errno of exec (or of the spawn).
DIChildProcessE::reason StartReason(int code) {
    switch (code) {
    case ENOENT:
    case ENAMETOOLONG:
    case ELOOP:
        return DIChildProcessE::program_not_found;
    case EACCES:
    case EPERM:
        return DIChildProcessE::access_denied;
    case E2BIG:
        return DIChildProcessE::command_line_too_long;
    case ENOTDIR:
        return DIChildProcessE::bad_directory;
    default:
        return DIChildProcessE::start_failed;
    }
}

std::string Owned(const char* text) {
    return text ? std::string(text) : std::string();
}

// The descriptor a standard stream of the child gets, owned here until the
// child has started. index: 0 input, 1 output, 2 error.
int OpenStream(DIChildProcess::State& state, int index, OwnedFd& owned) {
    static const char* const kNames[] = {"input", "output", "error"};
    const DIChildProcess::State::Stream& setting = state.streams[index];
    switch (setting.mode) {
    case DIChildProcess::inherit:
        return di::detail::SpawnRequest::kInherit;
    case DIChildProcess::merged:
        return di::detail::SpawnRequest::kSameAsOutput;
    case DIChildProcess::null_device:
        owned.Reset(::open("/dev/null", O_RDWR | O_CLOEXEC));
        if (!owned)
            ThrowChild(DIChildProcessE::io_failed, static_cast<unsigned long>(errno),
                       "The null device cannot be opened");
        break;
    case DIChildProcess::file:
        owned.Reset(index == 0 ? ::open(setting.path.c_str(), O_RDONLY | O_CLOEXEC)
                               : ::open(setting.path.c_str(),
                                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!owned)
            ThrowChild(DIChildProcessE::io_failed, static_cast<unsigned long>(errno),
                       std::string("The file of the standard ") + kNames[index] +
                           " cannot be opened: " + setting.path);
        break;
    case DIChildProcess::pipe: {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            ThrowChild(DIChildProcessE::io_failed, static_cast<unsigned long>(errno),
                       std::string("The pipe of the standard ") + kNames[index] +
                           " cannot be made");
        OwnedFd& parent = index == 0 ? state.input : state.outputs[index - 1];
        const int parentEnd = index == 0 ? ends[1] : ends[0];
        owned.Reset(index == 0 ? ends[0] : ends[1]);
        parent.Reset(parentEnd);
        if (::fcntl(parentEnd, F_SETFL, O_NONBLOCK) != 0)
            ThrowChild(DIChildProcessE::io_failed, static_cast<unsigned long>(errno),
                       std::string("The pipe of the standard ") + kNames[index] +
                           " cannot be made");
        if (index > 0)
            state.outputEnded[index - 1] = false;
        break;
    }
    }
    // A descriptor 0, 1 or 2 (this process closed its own stream) would be
    // overwritten by the child's other streams.
    const int moved = di::detail::AboveStandardStreams(owned.Release());
    owned.Reset(moved);
    if (!owned)
        ThrowChild(DIChildProcessE::io_failed, static_cast<unsigned long>(errno),
                   std::string("The standard ") + kNames[index] + " cannot be passed on");
    return owned.Get();
}

void CloseStreams(DIChildProcess::State& state) noexcept {
    state.input.Reset();
    state.outputs[0].Reset();
    state.outputs[1].Reset();
}

void RefuseAfterStart(const DIChildProcess::State& state) {
    if (state.pid != 0)
        ThrowChild(DIChildProcessE::already_started, 0,
                   "The child process has already been started");
}

std::string EnvironmentName(const char* name) {
    const std::string text = name ? name : "";
    if (text.empty() || text.find('=') != std::string::npos)
        ThrowChild(DIChildProcessE::invalid_argument, 0,
                   "An environment name must not be empty or hold '='");
    return text;
}

// The bytes execve copies for a vector of texts: each text, its NUL and
// its pointer, then the closing null pointer.
std::size_t VectorSize(const std::vector<std::string>& texts) {
    std::size_t size = sizeof(char*);
    for (const std::string& text : texts)
        size += text.size() + 1 + sizeof(char*);
    return size;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

DIChildProcess::DIChildProcess(const DICommandLine& commandLine) : state_(new State) {
    state_->line = commandLine;
}

DIChildProcess::DIChildProcess(const char* program, const DICommandLine& arguments)
    : state_(new State) {
    state_->line.AppendArgument(RWCString(program ? program : ""));
    for (unsigned i = 0; i < arguments.Arguments(); ++i)
        state_->line.AppendArgument(arguments[i]);
}

DIChildProcess::~DIChildProcess() {
    const di::detail::ErrnoKeeper keep;
    State& state = *state_;
    // A child reaped elsewhere may have handed its id on: left alone.
    if (state.pid != 0 && (!state.ended || state.statusKnown)) {
        if (state.killOnClose) {
            // The child's process group, then the child itself, should it
            // have left the group; its id is still its own (not reaped).
            ::kill(-state.pid, SIGKILL);
            ::kill(state.pid, SIGKILL);
        }
        const int got = ::waitpid(state.pid, nullptr, WNOHANG);
        ReapOrphans(got == 0 ? state.pid : 0);
    }
    const di::detail::OwnedWaitableHandle handle(state.handle);
    delete state_;
}

void DIChildProcess::Directory(const char* directory) {
    RefuseAfterStart(*state_);
    state_->directory = Owned(directory);
}

void DIChildProcess::Environment(const char* name, const char* value) {
    RefuseAfterStart(*state_);
    const std::string text = EnvironmentName(name);
    const std::string content = Owned(value);
    if (!state_->environment)
        state_->environment.reset(new di::detail::ChildEnvironment);
    state_->environment->Set(text, content);
}

void DIChildProcess::RemoveEnvironment(const char* name) {
    RefuseAfterStart(*state_);
    const std::string text = EnvironmentName(name);
    if (!state_->environment)
        state_->environment.reset(new di::detail::ChildEnvironment);
    state_->environment->Remove(text);
}

void DIChildProcess::ClearEnvironment() {
    RefuseAfterStart(*state_);
    if (!state_->environment)
        state_->environment.reset(new di::detail::ChildEnvironment);
    state_->environment->Clear();
}

namespace {

void SetStream(DIChildProcess::State& state, int index, DIChildProcess::stream_mode mode,
               const char* path) {
    RefuseAfterStart(state);
    if (mode < DIChildProcess::inherit || mode > DIChildProcess::merged ||
        (mode == DIChildProcess::merged && index != 2))
        ThrowChild(DIChildProcessE::invalid_argument, 0,
                   "Only the standard error can be merged into the output");
    std::string file;
    if (mode == DIChildProcess::file) {
        file = Owned(path);
        if (file.empty())
            ThrowChild(DIChildProcessE::invalid_argument, 0, "A stream's file needs a name");
    }
    state.streams[index].mode = mode;
    state.streams[index].path = file;
}

} // namespace

void DIChildProcess::Input(stream_mode mode, const char* path) {
    SetStream(*state_, 0, mode, path);
}

void DIChildProcess::Output(stream_mode mode, const char* path) {
    SetStream(*state_, 1, mode, path);
}

void DIChildProcess::Error(stream_mode mode, const char* path) {
    SetStream(*state_, 2, mode, path);
}

void DIChildProcess::KillOnClose(int on) {
    RefuseAfterStart(*state_);
    state_->killOnClose = on != 0;
}

void DIChildProcess::NoWindow(int) {
    RefuseAfterStart(*state_);
}

void DIChildProcess::Start() {
    State& state = *state_;
    RefuseAfterStart(state);
    ReapOrphans();
    if (state.line.Arguments() == 0 || state.line[0].isNull())
        ThrowChild(DIChildProcessE::program_not_found, ENOENT, "No program named");

    // The argument vector goes to the child as it is; only a NUL cannot.
    std::vector<std::string> arguments;
    for (unsigned i = 0; i < state.line.Arguments(); ++i) {
        arguments.push_back(state.line[i].std());
        if (arguments.back().find('\0') != std::string::npos)
            ThrowChild(DIChildProcessE::invalid_argument, 0,
                       i == 0 ? "The program name holds a NUL byte"
                              : "An argument holds a NUL byte, which no argument can carry");
    }

    // The program, searched for on the child's PATH.
    std::vector<std::string> environment;
    std::string path;
    bool hasPath = false;
    if (state.environment) {
        hasPath = state.environment->Find("PATH", path);
        environment = state.environment->Entries();
    } else {
        for (char** entry = environ; entry && *entry; ++entry)
            environment.emplace_back(*entry);
        if (const char* own = ::getenv("PATH")) {
            path = own;
            hasPath = true;
        }
    }
    std::string program;
    int code = 0;
    if (!di::detail::FindProgram(arguments[0], hasPath ? &path : nullptr, program, code))
        ThrowChild(StartReason(code) == DIChildProcessE::access_denied
                       ? DIChildProcessE::access_denied
                       : DIChildProcessE::program_not_found,
                   static_cast<unsigned long>(code), "Program not found: " + arguments[0]);

    // What execve copies must fit the system's limit.
    const long limit = ::sysconf(_SC_ARG_MAX);
    if (limit > 0 &&
        VectorSize(arguments) + VectorSize(environment) > static_cast<std::size_t>(limit))
        ThrowChild(DIChildProcessE::command_line_too_long, 0,
                   "The arguments and the environment pass the system's limit (ARG_MAX, " +
                       std::to_string(limit) + " bytes)");

    // The working directory must be one.
    if (!state.directory.empty()) {
        struct stat info;
        if (::stat(state.directory.c_str(), &info) != 0)
            ThrowChild(DIChildProcessE::bad_directory, static_cast<unsigned long>(errno),
                       "Bad working directory: " + state.directory);
        if (!S_ISDIR(info.st_mode))
            ThrowChild(DIChildProcessE::bad_directory, ENOTDIR,
                       "Bad working directory: " + state.directory);
    }

    // The standard streams; the parent's pipe ends go again on any failure.
    auto closeStreams = di::detail::OnScopeExit([&state] { CloseStreams(state); });
    OwnedFd owned[3];
    di::detail::SpawnRequest request;
    for (int index = 0; index < 3; ++index)
        request.streams[index] = OpenStream(state, index, owned[index]);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    request.program = program.c_str();
    request.argv = argv.data();
    request.envp = envp.data();
    request.directory = state.directory.empty() ? nullptr : state.directory.c_str();
    request.endWithParent = state.killOnClose;

    pid_t pid = 0;
    code = di::detail::SpawnChild(request, pid);
    if (code != 0) {
        const DIChildProcessE::reason reason = StartReason(code);
        ThrowChild(reason, static_cast<unsigned long>(code),
                   std::string(reason == DIChildProcessE::program_not_found
                                   ? "Program not found: "
                                   : "The child process could not be started: ") +
                       program + " (" + std::strerror(code) + ")");
    }
    // A pidfd lets Wait sleep until the end; without one it looks again.
    OwnedFd pidfd;
#ifdef SYS_pidfd_open
    // (A pidfd is close-on-exec from the start.)
    pidfd.Reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
    // The child as a waitable object of the handle table, for DIWaitAny.
    // Made before the child can be reaped: the pid is its own.
    if (di::detail::Waitable* object = di::detail::OpenProcessWaitable(pid))
        state.handle = di::detail::MakeHandle(object);
    closeStreams.Release();
    state.pid = pid;
    state.pidfd = std::move(pidfd);
    state.ended = false;
    state.statusKnown = false;
    state.killed = false;
}

unsigned long DIChildProcess::Id() const {
    return static_cast<unsigned long>(state_->pid);
}

HANDLE DIChildProcess::Handle() const {
    return state_->handle;
}

int DIChildProcess::Wait(unsigned long timeout) {
    di::detail::RefuseBeforeStart(*state_);
    return di::detail::ChildEnded(*state_, timeout) ? 1 : 0;
}

unsigned long DIChildProcess::ExitCode() const {
    State& state = *state_;
    di::detail::RefuseBeforeStart(state);
    if (!di::detail::ChildEnded(state, 0))
        ThrowChild(DIChildProcessE::still_running, 0, "The child process has not ended");
    if (!state.statusKnown)
        ThrowChild(DIChildProcessE::still_running, ECHILD,
                   "The child's exit code cannot be read: it was waited for elsewhere");
    if (state.statusCode == CLD_EXITED)
        return static_cast<unsigned long>(state.statusValue);
    // Ended by the signal Kill sent: the exit code Kill gives on Windows.
    if (state.killed && state.statusValue == SIGKILL)
        return 1;
    return 128ul + static_cast<unsigned long>(state.statusValue);
}

void DIChildProcess::Kill() {
    State& state = *state_;
    di::detail::RefuseBeforeStart(state);
    const bool running = !di::detail::ChildEnded(state, 0);
    // A child reaped elsewhere may have handed its id on: nothing is left
    // that this object can name.
    if (!running && !state.statusKnown)
        return;
    // The group first (the child and what it started), then the child
    // itself should it have left its group. The child is not reaped before
    // this object goes, so its id names no other process.
    const int group = ::kill(-state.pid, SIGKILL) == 0 ? 0 : errno;
    const int child = running && ::kill(state.pid, SIGKILL) != 0 ? errno : 0;
    if ((group != 0 && group != ESRCH) || (child != 0 && child != ESRCH))
        ThrowChild(DIChildProcessE::kill_failed,
                   static_cast<unsigned long>(group != 0 && group != ESRCH ? group : child),
                   "The child process could not be ended");
    if (running)
        state.killed = true;
}
