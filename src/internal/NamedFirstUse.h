// First use guarded between processes as well: RunNamedFirstUse orders the
// first uses of the processes that name the same kernel mutex, so that they
// happen one after another, but never depends on another process to finish
// its own. Inside the process the work runs once (FirstUse). The guard is
// created owned; when it already exists it is opened and waited for, at
// most kFirstUseGuardWait milliseconds (an abandoned guard counts as taken).
// When the wait runs out, or the guard can be neither made nor opened (a
// name taken by another account), the work runs anyway: what it fills is
// this process's own.
#pragma once

#include "internal/FirstUse.h"

namespace di::detail {

/// How long a first use waits for another process's guard, in ms.
constexpr unsigned long kFirstUseGuardWait = 3000;

/// Holds the named guard for the lifetime of the object (when it got it).
class NamedGuardHold {
public:
    explicit NamedGuardHold(const char* name) noexcept;
    NamedGuardHold(const NamedGuardHold&) = delete;
    NamedGuardHold& operator=(const NamedGuardHold&) = delete;
    ~NamedGuardHold();

    /// True when this thread owns the guard.
    bool Owned() const noexcept { return owned_; }

private:
    void* guard_; // the mutex's handle, or null
    bool owned_;
};

/// Runs work() once per process (as FirstUse::Run), holding the named guard.
template <class Work> void RunNamedFirstUse(FirstUse& once, const char* name, Work&& work) {
    if (once.Done())
        return;
    once.Run([&] {
        const NamedGuardHold hold(name);
        return work();
    });
}

} // namespace di::detail
