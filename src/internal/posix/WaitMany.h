// The wait on one or several Waitables (Waitable.h), for any one of them or
// for all at once, bounded on CLOCK_MONOTONIC. The sleep is one futex wait
// on every object's word (FUTEX_WAITV), so a change of any object wakes it
// at once; descriptors (a process) are looked at with poll(), and while a
// wait has both it sleeps on the words for at most 10 ms at a time.
#pragma once

#include "internal/posix/Waitable.h"

#include <cstddef>

namespace di::detail {

/// The most objects one wait takes, as on Windows.
constexpr std::size_t kMaxWaitObjects = 64;

struct WaitOutcome {
    static constexpr int timed_out = -1;
    static constexpr int failed = -2;
    /// The object taken (the first in order when several were signalled;
    /// 0 for a wait for all), timed_out or failed.
    int index;
    /// A mutex among those taken was abandoned by its owner.
    bool abandoned;
    /// errno when failed.
    int error;
};

/// Waits at most timeout ms (0xFFFFFFFF: no limit) for any one of the
/// count objects (all false) or for all of them together (all true: taken
/// one after another, and those taken given back while one is missing).
/// count is 1 to kMaxWaitObjects.
WaitOutcome WaitMany(Waitable* const* objects, std::size_t count, bool all,
                     unsigned long timeout) noexcept;

} // namespace di::detail
