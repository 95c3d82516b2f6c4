// DIFastMutex is the in-process lock: a DISync over a Win32 critical
// section, with no kernel object behind it. Copies share one critical
// section by reference count, so a copy locks the same thing; the last copy
// to go deletes it. It is recursive: the owner may take it again and gives it
// back as often. Lock always waits without limit. Copying, assigning and
// destroying copies of one lock must not run at the same time on different
// threads; Lock, Unlock and IsLocked may.
#pragma once

#include "di/DIExport.h"
#include "di/DISync.h"

class DI_API DIFastMutex : public DISync {
public:
    /// A new critical section, count 1. Throws std::bad_alloc when its state
    /// cannot be allocated.
    DIFastMutex();
    /// Shares other's critical section (count + 1).
    DIFastMutex(const DIFastMutex& other);
    /// Drops this object's share and shares other's critical section.
    /// Assignment to itself does nothing.
    DIFastMutex& operator=(const DIFastMutex& other);

    /// 1 when another thread holds the lock, 0 when it is free or held by
    /// this thread. Never blocks.
    int IsLocked() override;
    /// Enters the critical section, waiting without limit whatever timeout
    /// says; returns 1.
    int Lock(unsigned long timeout) override;
    /// Leaves the critical section: 1, or 0 (and nothing done) when the
    /// calling thread does not hold it.
    int Unlock() override;
    /// Drops this object's share; the last share deletes the critical section.
    ~DIFastMutex() override;

private:
    struct State;

    void AddReference();
    void DeleteReference();

    State* state_;
};
