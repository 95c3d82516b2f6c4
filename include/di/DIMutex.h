// DIMutex is a Win32 kernel mutex, named (shared between processes) or
// unnamed, behind the DISync interface. It is recursive and belongs to the
// thread that took it: only that thread's Unlock succeeds. The destructor
// closes the handle without releasing: a mutex destroyed while owned is
// abandoned, and the next owner's WasAbandoned() says so. Creating or
// opening throws DIMutexE; after a throw no handle is left open.
//
// On POSIX systems a mutex is a robust, recursive, process-shared pthread
// mutex in shared memory: a named one is the file /dev/shm/di.* of the
// user's processes that have it open, removed by the last to close it (or,
// after processes that had it ended without closing, by the next one to
// open the name or to make its first named object). The owner thread's end
// or its process's death (kill -9 too) abandons it, as on Windows. Names
// are Windows names: "Local\X" is "X", "Global\X" another name; a
// backslash after that prefix, an empty name after it or more than
// MAX_PATH (260) characters cannot be a mutex. Mutexes, semaphores and
// events share one namespace, per user. A mutex that a thread of this
// process still owns when its last handle closes stays mapped until the
// process ends (the thread's robust list points into it).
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
    /// only). On POSIX systems: a name that cannot be a mutex, or that another
    /// kind of object (or another user's file) holds, gives cannot_create.
    DIMutex(lock_state state, const char* name, create_mode mode);
    /// Opens the existing mutex of the name. Throws DIMutexE cannot_open when
    /// there is none (always for an empty name). On POSIX systems: access and
    /// inherit have no effect; every handle waits and releases.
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
