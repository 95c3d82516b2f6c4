// Test helper: DIWaitAnyDispatching on a thread that owns a window, while
// another thread sends that window a message and sets the awaited event
// only once the message was answered. The window lives on a desktop of this
// process's own: under Wine the process that serves a desktop keeps the
// error stream of the program that started it open for as long as it
// lives, and the shared desktop lives as long as any program uses it, so a
// test that started it would not end for its test runner.
//
//   di_dispatch_probe ROW PASSED
//     ROW     while: the message is sent while the wait runs; before: it is
//             in the queue before the wait begins
//     PASSED  a named event set when every check held
// The exit code names the first check that failed (0: none).
#include "di/DIEvent.h"
#include "di/DIWait.h"
#include "support/NamedEvents.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_received{0};

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_APP + 1)
        return ++g_received;
    return DefWindowProcA(window, message, w, l);
}

int Run(bool sentBefore) {
    // A desktop of this process's own: the desktop process Wine starts for
    // it serves no other program and ends with this one.
    const std::string name = "DIDispatchProbe." + std::to_string(GetCurrentProcessId());
    const HDESK desktop = CreateDesktopA(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (!desktop || !SetThreadDesktop(desktop))
        return 20;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &CountingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "DIDispatchProbe";
    if (!RegisterClassA(&windowClass))
        return 11;
    const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0,
                                        HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 12;
    if (!PostMessageA(window, WM_APP + 2, 0, 0))
        return 13;
    DIEvent answered(nullptr, DIEvent::manual_reset, DIEvent::initially_reset, nullptr);
    DWORD_PTR reply = 0;
    std::thread sender([&] {
        if (SetThreadDesktop(desktop) &&
            SendMessageTimeoutA(window, WM_APP + 1, 0, 0, SMTO_NORMAL, ditest::kGuard, &reply))
            answered.Set();
    });
    bool queued = !sentBefore;
    for (const ULONGLONG end = GetTickCount64() + ditest::kGuard;
         !queued && GetTickCount64() < end;)
        queued = (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
    const DIWaitResult result = DIWaitAnyDispatching({answered}, ditest::kGuard);
    sender.join();
    MSG posted;
    const bool postedKept = PeekMessageA(&posted, window, WM_APP + 2, WM_APP + 2, PM_REMOVE) != 0;
    DestroyWindow(window);
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
    CloseDesktop(desktop);
    if (!queued)
        return 14; // the sent message never reached the queue
    if (result.index != 0)
        return 15; // the wait did not end on the event
    if (reply != 1 || g_received.load() != 1)
        return 16; // the sent message was not dispatched once
    if (!postedKept)
        return 17; // the posted message was taken
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 10;
    const int failed = Run(std::strcmp(argv[1], "before") == 0);
    if (failed == 0)
        ditest::SetNamed(argv[2]);
    return failed;
}
