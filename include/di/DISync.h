// DISync is the one interface of every lock in the library: probe it
// (IsLocked), take it with a timeout in milliseconds (Lock; INFINITE waits
// without limit, 0 only tests) and give it back (Unlock). It is an
// error-state record, but no lock ever sets an error: the state is always 0.
// DICriticalSection holds any DISync for the length of a block.
#pragma once

#include "di/DIErrorState.h"
#include "di/DIExport.h"

class DI_API DISync : public DIErrorState {
public:
    /// Error state 0, no explanation.
    DISync() = default;
    /// Copies the error state.
    DISync(const DISync&) = default;
    /// Copies the error state; assignment to itself does nothing.
    DISync& operator=(const DISync&) = default;

    /// 1 when the lock is held elsewhere (or broken), 0 when this thread can
    /// take it: one Lock(0), undone by Unlock() when it succeeds. A thread
    /// that already holds a recursive lock gets 0.
    virtual int IsLocked();
    /// Takes the lock, waiting at most timeout ms: 1 on success, 0 on
    /// timeout or failure. Never throws.
    virtual int Lock(unsigned long timeout) = 0;
    /// Gives the lock back: 1 on success, 0 when it is not held. Never throws.
    virtual int Unlock() = 0;
    /// Lets a lock be destroyed through a DISync pointer.
    virtual ~DISync() {}
};
