// Test support: a second thread that takes a lock, holds it until told to
// let go, then gives it back, so a test can see the lock held by someone
// else. Coordinated by events, never by sleeps.
#pragma once

#include "di/DISync.h"

#include <windows.h>

#include <thread>

namespace ditest {

class HolderThread {
public:
    /// Starts the thread and returns once it holds lock (waiting at most
    /// kGuard for it; the holder then gives up waiting after kGuard too).
    explicit HolderThread(DISync& lock);
    HolderThread(const HolderThread&) = delete;
    HolderThread& operator=(const HolderThread&) = delete;
    /// Let go, if not done yet.
    ~HolderThread();

    /// Tells the thread to give the lock back and end; waits for it. 1 when
    /// its Lock and Unlock both succeeded.
    int LetGo();

private:
    HANDLE held_;
    HANDLE letGo_;
    int result_ = 0;
    std::thread thread_;
};

} // namespace ditest
