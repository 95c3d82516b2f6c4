// DISemaphore is a Win32 kernel semaphore, named (shared between processes)
// or unnamed, behind the DISync interface: Lock takes one unit, Unlock gives
// one back. Construction reports nothing: a semaphore that could not be made
// holds no handle, and every Lock, Unlock and Count on it fails (0).
#pragma once

#include "di/DIExport.h"
#include "di/DIHandleSync.h"

class DI_API DISemaphore : public DIHandleSync {
public:
    /// Creates a semaphore with the counts and the name (unnamed when null).
    /// An existing semaphore of the name is opened and its own counts stand.
    /// On POSIX systems: in shared memory, named as DIMutex says; a maximum
    /// of 0 or past 0x7FFFFFFF, an initial count above it, a name that cannot
    /// be one or that another kind holds leave it without a handle.
    DISemaphore(unsigned int maximum, const char* name, unsigned int initial);
    /// Holds a duplicate of other's handle: the same kernel semaphore.
    DISemaphore(const DISemaphore& other) = default;
    ~DISemaphore() override;

    /// Gives one unit back: 1 on success, 0 when that would pass the maximum
    /// (nothing changes then).
    int Unlock() override;
    /// The count, measured by taking one unit (waiting at most timeout ms)
    /// and giving it back: 0 when no unit could be taken. For the moment of
    /// the measurement other waiters see one unit fewer.
    unsigned int Count(unsigned long timeout);
    /// As DIHandleSync's assignment: a duplicate of other's handle.
    DISync& operator=(const DISemaphore& other);

private:
    /// Gives one unit back, the count before it going to previous.
    int Release(long* previous);
};
