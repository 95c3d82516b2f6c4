// What an uncontended Lock and Unlock of a named DIMutex costs beside the
// raw call it stands on: a process-shared pthread mutex in shared memory
// (shm_open and mmap), plain, and robust and recursive as DIMutex's is. The
// thread owns nothing else and nobody waits, so each pair is the fast path.
#include "di/DIMutex.h"

#include <benchmark/benchmark.h>

#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::string Name(const char* what) {
    return "di-bench-" + std::to_string(getpid()) + "-" + what;
}

void DIMutexLockUnlock(benchmark::State& state) {
    DIMutex mutex(DIMutex::unlocked, Name("mutex").c_str(), DIMutex::create_only);
    for (auto _ : state) {
        mutex.Lock(0xFFFFFFFFul);
        mutex.Unlock();
    }
}
BENCHMARK(DIMutexLockUnlock)->Name("sync/mutex/di");

// A pthread mutex in its own shared-memory object, removed when done.
class SharedPthreadMutex {
public:
    explicit SharedPthreadMutex(bool robustRecursive) : name_("/" + Name("pthread")) {
        const int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ftruncate(fd, sizeof(pthread_mutex_t)) != 0)
            return;
        void* memory =
            mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (memory == MAP_FAILED)
            return;
        mutex_ = static_cast<pthread_mutex_t*>(memory);
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        if (robustRecursive) {
            pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
            pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        }
        pthread_mutex_init(mutex_, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    SharedPthreadMutex(const SharedPthreadMutex&) = delete;
    SharedPthreadMutex& operator=(const SharedPthreadMutex&) = delete;
    ~SharedPthreadMutex() {
        if (mutex_) {
            pthread_mutex_destroy(mutex_);
            munmap(mutex_, sizeof(pthread_mutex_t));
        }
        shm_unlink(name_.c_str());
    }
    pthread_mutex_t* Get() const { return mutex_; }

private:
    std::string name_;
    pthread_mutex_t* mutex_ = nullptr;
};

void PthreadLockUnlock(benchmark::State& state, bool robustRecursive) {
    const SharedPthreadMutex shared(robustRecursive);
    pthread_mutex_t* mutex = shared.Get();
    if (!mutex) {
        state.SkipWithError("no shared memory");
        return;
    }
    for (auto _ : state) {
        pthread_mutex_lock(mutex);
        pthread_mutex_unlock(mutex);
    }
}
BENCHMARK_CAPTURE(PthreadLockUnlock, shared, false)->Name("sync/mutex/pthread_shared");
BENCHMARK_CAPTURE(PthreadLockUnlock, robust_recursive, true)
    ->Name("sync/mutex/pthread_robust_recursive");

} // namespace
