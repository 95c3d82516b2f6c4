#include "di/DIFastMutex.h"

#include <windows.h>

#include <atomic>

// The critical section that copies share, with the count of copies and the
// owner's thread id and depth. The owner is tracked so that Unlock from a
// thread that does not hold the lock fails instead of corrupting the
// critical section (LeaveCriticalSection by a non-owner is undefined).
struct DIFastMutex::State {
    CRITICAL_SECTION section;
    int references;
    std::atomic<DWORD> owner; // 0 when free; written only by the holder
    unsigned depth;           // touched only by the holder
};

DIFastMutex::DIFastMutex() : state_(new State) {
    InitializeCriticalSection(&state_->section);
    state_->references = 1;
    state_->owner.store(0, std::memory_order_relaxed);
    state_->depth = 0;
}

DIFastMutex::DIFastMutex(const DIFastMutex& other) : DISync(), state_(other.state_) {
    AddReference();
}

DIFastMutex& DIFastMutex::operator=(const DIFastMutex& other) {
    if (this != &other && state_ != other.state_) {
        DeleteReference();
        state_ = other.state_;
        AddReference();
    }
    return *this;
}

DIFastMutex::~DIFastMutex() {
    DeleteReference();
}

int DIFastMutex::IsLocked() {
    if (!TryEnterCriticalSection(&state_->section))
        return 1;
    LeaveCriticalSection(&state_->section);
    return 0;
}

int DIFastMutex::Lock(unsigned long) {
    EnterCriticalSection(&state_->section);
    if (state_->depth++ == 0)
        state_->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
    return 1;
}

int DIFastMutex::Unlock() {
    // Only the holder ever stores its own id, so a thread reads its own id
    // here exactly when it holds the lock.
    if (state_->owner.load(std::memory_order_relaxed) != GetCurrentThreadId())
        return 0;
    if (--state_->depth == 0)
        state_->owner.store(0, std::memory_order_relaxed);
    LeaveCriticalSection(&state_->section);
    return 1;
}

void DIFastMutex::AddReference() {
    ++state_->references;
}

void DIFastMutex::DeleteReference() {
    if (--state_->references == 0) {
        DeleteCriticalSection(&state_->section);
        delete state_;
    }
    state_ = nullptr;
}
