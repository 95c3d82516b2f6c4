#include "di/DISemaphore.h"

#include "posix/sync/KernelObjects.h"

#include <climits>

namespace {

// The counts as Win32 takes them, signed: a value beyond LONG_MAX is
// refused rather than wrapped into a negative one.
long Signed(unsigned int value) {
    return value > static_cast<unsigned int>(LONG_MAX) ? -1 : static_cast<long>(value);
}

HANDLE Make(unsigned int maximum, const char* name, unsigned int initial) {
    return di::detail::CreateSemaphoreObject(name, Signed(initial), Signed(maximum)).handle;
}

} // namespace

DISemaphore::DISemaphore(unsigned int maximum, const char* name, unsigned int initial)
    : DIHandleSync(Make(maximum, name, initial)) {}

DISemaphore::~DISemaphore() = default;

int DISemaphore::Unlock() {
    return di::detail::ReleaseSemaphoreObject(Handle(), nullptr) ? 1 : 0;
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
    long before = 0;
    const bool ok = di::detail::ReleaseSemaphoreObject(Handle(), &before);
    if (ok && previous)
        *previous = before;
    return ok ? 1 : 0;
}
