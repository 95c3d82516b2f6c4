#include "internal/NamedFirstUse.h"

#include "internal/Win32Handles.h"

namespace di::detail {

NamedGuardHold::NamedGuardHold(const char* name) noexcept : guard_(nullptr), owned_(false) {
    // Only the caller that creates the guard owns it at once.
    OwnedHandle guard(CreateMutexA(nullptr, TRUE, name));
    if (guard && GetLastError() != ERROR_ALREADY_EXISTS) {
        owned_ = true;
    } else {
        // Someone else made it. Opening it may need less access than
        // creating did (a guard of another account).
        if (!guard)
            guard.Reset(OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name));
        if (guard) {
            const DWORD r = WaitForSingleObject(guard.Get(), kFirstUseGuardWait);
            owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
        }
    }
    guard_ = guard.Release();
}

NamedGuardHold::~NamedGuardHold() {
    OwnedHandle guard(static_cast<HANDLE>(guard_));
    // Give the guard back before closing it: a waiter that opened it
    // meanwhile would otherwise wait until this thread ends.
    if (owned_)
        ReleaseMutex(guard.Get());
}

} // namespace di::detail
