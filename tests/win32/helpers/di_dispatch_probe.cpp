// Test helper: DIWaitAnyDispatching on a thread that owns a window, while
// another thread sends that window a message and sets the awaited event
// only once the message was answered. It runs in a process of its own,
// started with its standard streams on the null device, because the first
// window of a Wine prefix starts the desktop process, which keeps the
// standard streams it inherits open for as long as it lives.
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
#include <thread>

namespace {

std::atomic<int> g_received{0};

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_APP + 1)
        return ++g_received;
    return DefWindowProcA(window, message, w, l);
}

int Run(bool sentBefore) {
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
        if (SendMessageTimeoutA(window, WM_APP + 1, 0, 0, SMTO_NORMAL, ditest::kGuard, &reply))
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
