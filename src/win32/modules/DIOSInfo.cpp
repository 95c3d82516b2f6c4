#include "di/DIOSInfo.h"

#include "internal/NamedFirstUse.h"

#include <windows.h>

namespace {

// The process's version record, filled on first use. A failing
// GetVersionExA leaves the zeros.
OSVERSIONINFOA s_osVersion{};
di::detail::FirstUse s_filled;

const char* const kGuardName = "DIOSInfoInitialized";

void EnsureFilled() {
    di::detail::RunNamedFirstUse(s_filled, kGuardName, [] {
        s_osVersion.dwOSVersionInfoSize = sizeof s_osVersion;
        GetVersionExA(&s_osVersion);
        return true;
    });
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
