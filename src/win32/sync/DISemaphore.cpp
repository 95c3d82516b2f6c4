#include "di/DISemaphore.h"

#include <windows.h>

#include <climits>

namespace {

// CreateSemaphoreA takes signed counts: a value beyond LONG_MAX is refused
// by the system rather than wrapped into a negative one.
LONG Signed(unsigned int value) {
    return value > static_cast<unsigned int>(LONG_MAX) ? -1 : static_cast<LONG>(value);
}

} // namespace

DISemaphore::DISemaphore(unsigned int maximum, const char* name, unsigned int initial)
    : DIHandleSync(CreateSemaphoreA(nullptr, Signed(initial), Signed(maximum), name)) {}

DISemaphore::~DISemaphore() = default;

int DISemaphore::Unlock() {
    return ReleaseSemaphore(Handle(), 1, nullptr) ? 1 : 0;
}

unsigned int DISemaphore::Count(unsigned long timeout) {
    if (!Lock(timeout))
        return 0;
    long previous = 0;
    // Another party may have filled the semaphore meanwhile; then our unit
    // cannot go back and no count was measured.
    if (!Release(&previous))
        return 0;
    return static_cast<unsigned int>(previous) + 1;
}

DISync& DISemaphore::operator=(const DISemaphore& other) {
    return DIHandleSync::operator=(other);
}

int DISemaphore::Release(long* previous) {
    LONG before = 0;
    const BOOL ok = ReleaseSemaphore(Handle(), 1, &before);
    if (ok && previous)
        *previous = before;
    return ok ? 1 : 0;
}
