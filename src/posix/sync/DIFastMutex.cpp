#include "di/DIFastMutex.h"

#include <pthread.h>

// The recursive process-local mutex that copies share, with the count of
// copies. A recursive pthread mutex knows its owner: Unlock from a thread
// that does not hold it fails (EPERM) and changes nothing.
struct DIFastMutex::State {
    pthread_mutex_t mutex;
    int references;
};

DIFastMutex::DIFastMutex() : state_(new State) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&state_->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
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
    if (pthread_mutex_trylock(&state_->mutex) != 0)
        return 1;
    pthread_mutex_unlock(&state_->mutex);
    return 0;
}

int DIFastMutex::Lock(unsigned long) {
    pthread_mutex_lock(&state_->mutex);
    return 1;
}

int DIFastMutex::Unlock() {
    return pthread_mutex_unlock(&state_->mutex) == 0 ? 1 : 0;
}

void DIFastMutex::AddReference() {
    ++state_->references;
}

void DIFastMutex::DeleteReference() {
    if (--state_->references == 0) {
        pthread_mutex_destroy(&state_->mutex);
        delete state_;
    }
    state_ = nullptr;
}
