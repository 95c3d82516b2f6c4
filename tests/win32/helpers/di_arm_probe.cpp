// Test helper: the toolkit's registry change registration with the
// thread-agnostic flag known absent, as before Windows 8: made on the
// system pool's persistent thread, which lives until the process ends, so
// this runs in a process of its own. Armed from a thread that ends, the
// registration must report nothing for that end and report the next
// change; a closed key must give ERROR_INVALID_HANDLE.
//
//   di_arm_probe KEY PASSED    KEY below HKEY_CURRENT_USER; PASSED, a named
//                              event set when every check held
// The exit code names the first check that failed (0: none). A 32-bit Wine
// may fault at an exit that leaves a thread alive, so the test reads the
// event, not the exit code.
#include "internal/RegNotifyArm.h"

#include <windows.h>

#include <atomic>
#include <thread>

int main(int argc, char** argv) {
    using namespace di::detail;
    if (argc != 3)
        return 10;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, argv[1], 0, KEY_NOTIFY | KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return 11;
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> support{kAgnosticAbsent};
    long status = -1;
    std::thread([&] {
        status = ArmRegNotify(key, false, REG_NOTIFY_CHANGE_LAST_SET, event, support);
    }).join();
    if (status != ERROR_SUCCESS)
        return 12;
    if (WaitForSingleObject(event, 0) != WAIT_TIMEOUT)
        return 13; // the end of the arming thread was reported
    if (support.load() != kAgnosticAbsent)
        return 14;
    const DWORD one = 1;
    if (RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one) !=
        ERROR_SUCCESS)
        return 15;
    if (WaitForSingleObject(event, 0) != WAIT_OBJECT_0)
        return 16; // the change was not reported
    HKEY closed = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, argv[1], 0, KEY_NOTIFY, &closed) != ERROR_SUCCESS ||
        RegCloseKey(closed) != ERROR_SUCCESS)
        return 17;
    if (ArmRegNotify(closed, false, REG_NOTIFY_CHANGE_LAST_SET, event, support) !=
        ERROR_INVALID_HANDLE)
        return 18;
    RegCloseKey(key);
    CloseHandle(event);
    const HANDLE passed = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (!passed || !SetEvent(passed))
        return 19;
    CloseHandle(passed);
    return 0;
}
