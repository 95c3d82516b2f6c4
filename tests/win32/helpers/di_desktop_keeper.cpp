// Test helper that keeps Wine's desktop open for a whole test run
// (scripts/wine-start starts it, detached from every pipe): its thread
// makes a hidden window, which makes it a user of the desktop, and waits in
// its message loop until the process is ended (wineserver -k). Wine closes
// the desktop a second after its last user leaves; the next program to make
// a window would then start the desktop again, and the desktop would hold
// that program's standard handles (a test's pipes) open until it ends. The
// window is never shown, so it never takes the focus from a test's window.
#include <windows.h>

int main() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "DITestDesktopKeeper";
    if (!RegisterClassA(&windowClass))
        return 1;
    const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 0, 0,
                                        nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 2;
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
