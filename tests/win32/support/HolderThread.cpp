#include "support/HolderThread.h"

#include "support/NamedEvents.h"

namespace ditest {

HolderThread::HolderThread(DISync& lock)
    : held_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      letGo_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this, &lock] {
        const int locked = lock.Lock(kGuard);
        SetEvent(held_);
        WaitForSingleObject(letGo_, kGuard);
        result_ = locked && lock.Unlock();
    });
    WaitForSingleObject(held_, kGuard);
}

HolderThread::~HolderThread() {
    LetGo();
    CloseHandle(held_);
    CloseHandle(letGo_);
}

int HolderThread::LetGo() {
    if (thread_.joinable()) {
        SetEvent(letGo_);
        thread_.join();
    }
    return result_;
}

} // namespace ditest
