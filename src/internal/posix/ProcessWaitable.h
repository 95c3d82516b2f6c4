// A process as a Waitable: signalled once the process has ended, through a
// pidfd (pidfd_open), which poll() reports readable then. The object of the
// current process is never signalled and costs no descriptor.
#pragma once

#include "internal/posix/Waitable.h"

#include <sys/types.h>

namespace di::detail {

/// The process's object (one reference), or null when it cannot be opened
/// (no such process, or no pidfd on this kernel); errno says why.
Waitable* OpenProcessWaitable(pid_t pid) noexcept;
/// The object of a pidfd the caller hands over (a child's, say), or null
/// (the descriptor is closed then too).
Waitable* AdoptProcessWaitable(int pidfd) noexcept;
/// An object of this process: never signalled.
Waitable* CurrentProcessWaitable() noexcept;

} // namespace di::detail
