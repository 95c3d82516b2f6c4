/*
 * Turns a SpawnRequest into a running child by one of two routes that SpawnChild picks between.
 * Spawn records the child's setup as posix_spawn actions and attributes, which the C library
 * carries out. Fork does the same setup by hand in RunChild, and learns of a failure through a
 * close-on-exec pipe that carries an errno back. Both routes set the streams first, then the
 * directory, and close the other descriptors last, since the streams' sources are among them.
 */
#include "posix/process/ChildSpawn.h"

#include "internal/posix/DescriptorIo.h"
#include "internal/posix/PosixHandles.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
#define DI_SPAWN_CLOSEFROM 1
#else
#define DI_SPAWN_CLOSEFROM 0
#endif

namespace di::detail {

namespace {

#if DI_SPAWN_CLOSEFROM

// Keeps the result of init in made, so that the destructor destroys only what was really
// initialised, on every return path of Spawn.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    int made;
    SpawnActions() noexcept : made(posix_spawn_file_actions_init(&actions)) {}
    ~SpawnActions() {
        if (made == 0)
            posix_spawn_file_actions_destroy(&actions);
    }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    int made;
    SpawnAttributes() noexcept : made(posix_spawnattr_init(&attributes)) {}
    ~SpawnAttributes() {
        if (made == 0)
            posix_spawnattr_destroy(&attributes);
    }
};

// Returns 0 or an error number, as the posix_spawn functions do, rather than setting errno. The
// first failure is kept in failed and skips the remaining steps.
int Spawn(const SpawnRequest& request, pid_t& pid) noexcept {
    SpawnActions actions;
    SpawnAttributes attributes;
    if (actions.made != 0)
        return actions.made;
    if (attributes.made != 0)
        return attributes.made;
    posix_spawn_file_actions_t* const a = &actions.actions;
    int failed = 0;
    // Actions run in the child in the order added. Output (1) is placed before error (2), so
    // kSameAsOutput copies the child's new output, not the parent's. kInherit adds no action.
    for (int index = 0; index < 3 && failed == 0; ++index) {
        const int fd = request.streams[index];
        if (fd >= 0)
            failed = posix_spawn_file_actions_adddup2(a, fd, index);
        else if (fd == SpawnRequest::kSameAsOutput)
            failed = posix_spawn_file_actions_adddup2(a, 1, index);
    }
    if (failed == 0 && request.directory)
        failed = posix_spawn_file_actions_addchdir_np(a, request.directory);
    if (failed == 0)
        failed = posix_spawn_file_actions_addclosefrom_np(a, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The actions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set to
    // reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    if (failed == 0)
        failed = posix_spawnattr_setsigmask(&attributes.attributes, &none);
    if (failed == 0)
        failed = posix_spawnattr_setsigdefault(&attributes.attributes, &all);
    if (failed == 0)
        failed = posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSID |
                                                                      POSIX_SPAWN_SETSIGMASK |
                                                                      POSIX_SPAWN_SETSIGDEF);
    if (failed != 0)
        return failed;
    return posix_spawn(&pid, request.program, a, &attributes.attributes, request.argv,
                       request.envp);
}

#endif

// Closes every descriptor from `from` on but keep: close_range where the
// kernel has it, else one by one up to the descriptor limit.
void CloseFrom(int from, int keep, int limit) noexcept {
#ifdef SYS_close_range
    // Closes the ranges on both sides of keep: from 3 with keep 7, that is 3 to 6, then 8 upwards.
    // When keep is 3 or less, the first range is empty and skipped. If either call fails, the loop
    // below goes over the descriptors again.
    const bool ranged = (keep <= from || ::syscall(SYS_close_range, from, keep - 1, 0) == 0) &&
                        ::syscall(SYS_close_range, keep < from ? from : keep + 1, ~0u, 0) == 0;
    if (ranged)
        return;
#endif
    for (int fd = from; fd < limit; ++fd)
        if (fd != keep)
            ::close(fd);
}

// The child's side of Fork, between fork and exec: calls that are safe
// after fork in a program with threads only.
[[noreturn]] void RunChild(const SpawnRequest& request, pid_t parent, int report,
                           int limit) noexcept {
    // Holds the errno of the first step that failed; later steps are then skipped and the value
    // goes to the parent through report.
    int failed = 0;
    if (::setsid() < 0)
        failed = errno;
    if (failed == 0 && request.endWithParent) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            failed = errno;
        // The parent may have ended before the request took effect.
        else if (::getppid() != parent)
            ::_exit(127);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG && failed == 0; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    if (failed == 0)
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int index = 0; index < 3 && failed == 0; ++index) {
        const int fd = request.streams[index];
        // Going upwards by index matters: by the time error copies descriptor 1, it is already the
        // child's output.
        const int source = fd == SpawnRequest::kSameAsOutput ? 1 : fd;
        if (source >= 0 && ::dup2(source, index) < 0)
            failed = errno;
    }
    if (failed == 0 && request.directory && ::chdir(request.directory) != 0)
        failed = errno;
    if (failed == 0) {
        // The report pipe must stay open here, or a failed execve could not be told to the parent;
        // a successful one closes it.
        CloseFrom(3, report, limit);
        ::execve(request.program, request.argv, request.envp);
        failed = errno;
    }
    // Reached only when a step failed, as execve does not return on success. _exit then leaves
    // without running the parent's exit handlers or flushing its copied stdio buffers.
    while (::write(report, &failed, sizeof failed) < 0 && errno == EINTR)
        ;
    ::_exit(127);
}

int Fork(const SpawnRequest& request, pid_t& pid) noexcept {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    OwnedFd reader(ends[0]);
    OwnedFd writer(ends[1]);
    rlimit files{};
    // Worked out before the fork, for the closing loop in the child. A limit of 1024 is used as it
    // is; an unlimited or failed one becomes 65536.
    const int limit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                          ? static_cast<int>(files.rlim_cur)
                          : 65536;
    // Taken before the fork, so that the child can compare it with getppid and notice a parent
    // that has already gone.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return errno;
    if (child == 0)
        RunChild(request, parent, writer.Get(), limit);
    // The parent's copy of the write end must go before reading, or the pipe would never reach its
    // end after a successful exec.
    writer.Reset();
    // The report pipe ends at the exec (close-on-exec), or brings its errno.
    int failed = 0;
    std::size_t got = 0;
    while (got < sizeof failed) {
        const ssize_t n =
            ReadSome(reader.Get(), reinterpret_cast<char*>(&failed) + got, sizeof failed - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // A complete int means that the child never reached the program; fewer bytes count as a start.
    if (got == sizeof failed) {
        // The child ends at once; it is reaped so that no zombie stays.
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR)
            ;
        return failed != 0 ? failed : ECHILD;
    }
    pid = child;
    return 0;
}

} // namespace

int SpawnChild(const SpawnRequest& request, pid_t& pid) noexcept {
#if DI_SPAWN_CLOSEFROM
    // Spawn has no step for endWithParent, so such a request goes to Fork even where closefrom is
    // available.
    if (!request.endWithParent)
        return Spawn(request, pid);
#endif
    return Fork(request, pid);
}

} // namespace di::detail
