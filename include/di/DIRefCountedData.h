// DIRefCountedData<T> is the data that DIRefCounted<T> references share: one
// value with its reference count and two locks, a value lock that guards
// replacing the value and a count lock that a replacement takes with it.
// Whoever needs both takes the value lock first. The count itself is atomic,
// so a copy costs one atomic increment. As a DISync it locks its count lock.
// Only DIRefCounted<T> makes and destroys it.
//
// The data may own its value: it is then given a release function, which it
// calls once on the value when the value is replaced in place or the data is
// destroyed. DIRegKey uses this to close the keys it opened itself.
#pragma once

#include "di/DIFastMutex.h"
#include "di/DISync.h"

#include <atomic>

template <class T> class DIRefCounted;

template <class T> class DIRefCountedData : public DISync {
public:
    /// Lets go of an owned value; must not throw.
    typedef void (*releaser)(const T& value);

    DIRefCountedData(const DIRefCountedData&) = delete;
    DIRefCountedData& operator=(const DIRefCountedData&) = delete;

    /// 1 when another thread holds the count lock, else 0 (never blocks).
    int IsLocked() override { return countLock_.IsLocked(); }
    /// Takes the count lock (waits without limit); returns 1.
    int Lock(unsigned long timeout) override { return countLock_.Lock(timeout); }
    /// Gives the count lock back: 1, or 0 when this thread does not hold it.
    int Unlock() override { return countLock_.Unlock(); }

private:
    friend class DIRefCounted<T>;

    DIRefCountedData(const T& value, releaser release)
        : count_(1), value_(value), release_(release) {}
    /// Releases an owned value.
    ~DIRefCountedData() override {
        if (release_)
            release_(value_);
    }

    std::atomic<int> count_;
    T value_;
    DIFastMutex countLock_;
    DIFastMutex valueLock_;
    releaser release_; // null: the value is not owned
};
