#include "di/DIOSInfo.h"

#include "di/DIMutex.h"
#include "di/DIMutexE.h"

#include <windows.h>

#include <atomic>

namespace {

// The process's version record. The flag is set only once the record is
// complete; a reader that sees it set reads the record without a lock.
std::atomic<int> s_iInitialized{0};
OSVERSIONINFOA s_osVersion{};

const char* const kGuardName = "DIOSInfoInitialized";

// Called with the guard owned. A failing GetVersionExA leaves the zeros.
void FillRecord() {
    if (s_iInitialized.load(std::memory_order_acquire))
        return; // another thread of this process filled it first
    s_osVersion.dwOSVersionInfoSize = sizeof s_osVersion;
    GetVersionExA(&s_osVersion);
    s_iInitialized.store(1, std::memory_order_release);
}

void EnsureFilled() {
    if (s_iInitialized.load(std::memory_order_acquire))
        return;
    try {
        // Only the caller that creates the guard owns it at once.
        DIMutex guard(DIMutex::locked, kGuardName, DIMutex::create_only);
        FillRecord();
        // Give the guard back before closing it: a waiter that opened it
        // meanwhile would otherwise wait until this thread ends.
        guard.Unlock();
        return;
    } catch (const DIMutexE&) {
        // Someone else, in this or another process, holds the guard.
    }
    // Open without asking for ownership (also if the guard vanished in the
    // meantime), wait for it, then fill this process's own record.
    DIMutex guard(DIMutex::unlocked, kGuardName, DIMutex::create_or_open);
    const int owned = guard.Lock(INFINITE); // an abandoned guard is owned too
    FillRecord();
    if (owned)
        guard.Unlock();
}

} // namespace

unsigned long DIOSMajorVersion() {
    EnsureFilled();
    return s_osVersion.dwMajorVersion;
}

unsigned long DIOSMinorVersion() {
    EnsureFilled();
    return s_osVersion.dwMinorVersion;
}

unsigned long DIOSBuild() {
    EnsureFilled();
    return s_osVersion.dwBuildNumber;
}

DI_OS_platform DIOSPlatform() {
    EnsureFilled();
    switch (s_osVersion.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        return DI_OS_win32s;
    case VER_PLATFORM_WIN32_WINDOWS:
        return DI_OS_win95;
    case VER_PLATFORM_WIN32_NT:
        return DI_OS_winnt;
    default:
        return DI_OS_other;
    }
}

RWCString DIOSAdditionalInfo() {
    EnsureFilled();
    return RWCString(s_osVersion.szCSDVersion);
}
