// The kernel objects of the sync family on POSIX systems, in shared memory
// (internal/posix/SharedObject.h) behind handles (internal/posix/Waitable.h):
//
// - a mutex is a process-shared, robust, recursive pthread mutex: the
//   system marks it when its owner thread ends (or its process dies), and
//   the next owner sees EOWNERDEAD, which is "abandoned";
// - a semaphore is a count and its maximum, changed by atomic operations;
// - an event is a signalled flag, manual or automatic reset.
//
// Semaphores and events carry a generation word that every change moves
// on; sleepers sleep on it (a mutex's sleepers on the mutex's own futex
// word), so a wait on several objects is one futex wait on all the words.
// Nothing is held across a change that a dying process could leave locked.
#pragma once

#include "internal/posix/SharedObject.h"

#include "di/DIWin32Types.h"

namespace di::detail {

/// A named (or, for a null or empty name, unnamed) object made or opened:
/// a handle with full access, or null and the Win32 code of the failure.
struct KernelResult {
    HANDLE handle = nullptr;
    bool existed = false;
    unsigned long error = 0;
};

KernelResult CreateMutexObject(const char* name, bool owned) noexcept;
KernelResult OpenMutexObject(const char* name) noexcept;
/// The mutex of a handle: 1 released, 0 when this thread does not own it.
int ReleaseMutexObject(HANDLE handle) noexcept;

KernelResult CreateSemaphoreObject(const char* name, long initial, long maximum) noexcept;
/// Gives one unit back: false (nothing changed) past the maximum; previous
/// gets the count before.
bool ReleaseSemaphoreObject(HANDLE handle, long* previous) noexcept;

KernelResult CreateEventObject(const char* name, bool manual, bool initiallySet) noexcept;
KernelResult OpenEventObject(const char* name, std::uint32_t access) noexcept;
enum class EventChange { set, reset, pulse };
/// False for a handle that is no event or lacks modify_state access.
bool ChangeEvent(HANDLE handle, EventChange change) noexcept;

} // namespace di::detail
