// Test support: a DISync whose Lock and Unlock answer as told and count
// their calls, to show exactly what the code over a lock asks of it.
#pragma once

#include "di/DISync.h"

namespace ditest {

class FakeLock : public DISync {
public:
    int lockResult = 1;
    int unlockResult = 1;
    int locks = 0;
    int unlocks = 0;
    unsigned long lastTimeout = 12345;

    int Lock(unsigned long timeout) override {
        ++locks;
        lastTimeout = timeout;
        return lockResult;
    }
    int Unlock() override {
        ++unlocks;
        return unlockResult;
    }
};

} // namespace ditest
