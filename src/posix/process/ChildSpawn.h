// Starts a child process with exactly the descriptors asked for as its
// standard streams and no other: posix_spawn where the C library can close
// every other descriptor in the child (glibc 2.34's closefrom action), and
// fork + exec otherwise, or when the child must end with this process
// (PR_SET_PDEATHSIG, which posix_spawn cannot set). Either way the child
// leads a session and process group of its own, its signal mask is empty
// and every signal has its default action.
#pragma once

#include <sys/types.h>

namespace di::detail {

struct SpawnRequest {
    const char* program = nullptr; ///< an absolute path
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    /// Per standard stream: a descriptor (3 or more) that becomes it,
    /// kInherit for this process's own, kSameAsOutput (error only) for the
    /// child's output.
    int streams[3] = {kInherit, kInherit, kInherit};
    const char* directory = nullptr; ///< null: this process's
    bool endWithParent = false;

    static constexpr int kInherit = -1;
    static constexpr int kSameAsOutput = -2;
};

/// Starts the child: 0 with its id in pid, or the errno of what failed
/// (the exec's own when the program could not be run; nothing then runs).
int SpawnChild(const SpawnRequest& request, pid_t& pid) noexcept;

} // namespace di::detail
