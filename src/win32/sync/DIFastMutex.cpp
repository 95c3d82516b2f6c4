#include "di/DIFastMutex.h"

#include "internal/CurrentThread.h"

#include <windows.h>

// The critical section that copies share, with the count of copies. The
// critical section knows its owner: Unlock from a thread that does not hold
// it fails by that, instead of corrupting the critical section
// (LeaveCriticalSection by a non-owner is undefined). Only the owner stores
// its own id there, so a thread reads its own id exactly when it holds it.
struct DIFastMutex::State {
    CRITICAL_SECTION section;
    int references;
};

DIFastMutex::DIFastMutex() : state_(new State) {
    InitializeCriticalSection(&state_->section);
    state_->references = 1;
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
    return 1;
}

int DIFastMutex::Unlock() {
    if (state_->section.OwningThread != di::detail::CurrentThreadHandleValue())
        return 0;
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
