// DICriticalSection is the scoped holder of any DISync: built with `locked`
// it takes the lock (or throws DICriticalSectionE), and whatever way the
// block ends it gives back a lock it holds. It keeps no depth: a recursive
// lock taken twice through one holder is given back once. The lock is not
// owned and must outlive the holder; a holder belongs to one thread. The
// members are inline: over a lock whose type the compiler sees, a holder
// costs what the lock's own Lock and Unlock cost.
//
//     DICriticalSection hold(mutex);   // waits without limit
//     ...                              // runs under the lock
#pragma once

#include "di/DIExport.h"
#include "di/DISync.h"

class DI_API DICriticalSection {
public:
    /// `locked` (0) takes the lock in the constructor; any other value
    /// leaves it free.
    enum lock_state : int { locked, unlocked };

    /// Remembers sync. With `locked`, sync.Lock(timeout): on failure throws
    /// DICriticalSectionE and nothing is held.
    explicit DICriticalSection(DISync& sync, lock_state state = locked,
                               unsigned long timeout = 0xFFFFFFFFul /* INFINITE */)
        : sync_(sync), held_(0) {
        if (state == locked) {
            if (!sync_.Lock(timeout))
                Refused();
            held_ = 1;
        }
    }
    DICriticalSection(const DICriticalSection&) = delete;
    DICriticalSection& operator=(const DICriticalSection&) = delete;
    /// Gives the lock back when this holder holds it. Never throws.
    virtual ~DICriticalSection() { Release(); }

    /// 1 while this holder holds the lock; asks nothing of the lock.
    int IsLocked() const { return held_; }
    /// sync.Lock(timeout): 1 (and held) on success, else 0 and unchanged.
    int Lock(unsigned long timeout) {
        if (!sync_.Lock(timeout))
            return 0;
        held_ = 1;
        return 1;
    }
    /// sync.Unlock(), held or not: 1 (and free) on success, else 0 and unchanged.
    int Unlock() {
        if (!sync_.Unlock())
            return 0;
        held_ = 0;
        return 1;
    }
    /// Gives the lock back when this holder holds it; no result.
    void Release() {
        if (held_ && sync_.Unlock())
            held_ = 0;
    }

private:
    /// Throws DICriticalSectionE: the constructor could not take the lock.
    [[noreturn]] static void Refused();

    DISync& sync_;
    int held_;
};
