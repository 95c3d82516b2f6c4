// DIMutex is a Win32 kernel mutex, named (shared between processes) or
// unnamed, behind the DISync interface. It is recursive and belongs to the
// thread that took it: only that thread's Unlock succeeds. The destructor
// closes the handle without releasing: a mutex destroyed while owned is
// abandoned, and the next owner's WasAbandoned() says so. Creating or
// opening throws DIMutexE; after a throw no handle is left open.
//
// Example: examples/mutex/main.cpp
#pragma once

#include "di/DIExport.h"
#include "di/DIHandleSync.h"
#include "di/RWCString.h"

class DI_API DIMutex : public DIHandleSync {
public:
    /// Each enumeration is tested against its first member only: any other
    /// value acts as the second.
    enum lock_state : int { locked, unlocked }; ///< ask for ownership at creation, or not
    enum create_mode : int { create_only, create_or_open }; ///< an existing name fails, or is used
    enum access_flag : int { all_access, synchronize };     ///< MUTEX_ALL_ACCESS or SYNCHRONIZE
    enum inheritable : int { inherit, no_inherit }; ///< child processes inherit the handle, or not

    /// Creates a mutex of the name (unnamed when null), owned by this thread
    /// when state is `locked`. Throws DIMutexE: cannot_create when the
    /// system refuses; already_exists when mode is `create_only` and the
    /// name is taken. With `create_or_open` an existing mutex is used and not
    /// owned, whatever the state (the system grants ownership to its creator
    /// only).
    DIMutex(lock_state state, const char* name, create_mode mode);
    /// Opens the existing mutex of the name. Throws DIMutexE cannot_open when
    /// there is none (always for an empty name).
    DIMutex(access_flag access, inheritable inherit, const RWCString& name);
    /// Holds a duplicate of other's handle: the same kernel mutex.
    DIMutex(const DIMutex& other) = default;
    ~DIMutex() override;

    /// ReleaseMutex: 1 on success, 0 when this thread does not own it.
    int Unlock() override;
    /// As DIHandleSync's assignment: a duplicate of other's handle.
    DISync& operator=(const DIMutex& other);

protected:
    /// Adopts handle.
    explicit DIMutex(HANDLE handle);
};
