// Test helper: prints what the version functions report, as
// "<major> <minor> <build> <platform> <additional text>".
//   di_os_info [<ready event> <released event>]
// With the two event names it sets the first just before its first call and
// afterwards appends " released=<1|0>": whether the second was set by then.
#include "di/DIOSInfo.h"

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    HANDLE released = nullptr;
    if (argc > 2) {
        const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
        released = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
        if (!ready || !released)
            return 2;
        SetEvent(ready);
        CloseHandle(ready);
    }
    const unsigned long build = DIOSBuild(); // the first call fills the cache
    std::printf("%lu %lu %lu %d %s", DIOSMajorVersion(), DIOSMinorVersion(), build,
                static_cast<int>(DIOSPlatform()), DIOSAdditionalInfo().data());
    if (released) {
        std::printf(" released=%d", WaitForSingleObject(released, 0) == WAIT_OBJECT_0 ? 1 : 0);
        CloseHandle(released);
    }
    return 0;
}
