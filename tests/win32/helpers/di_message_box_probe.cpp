// Test helper: shows DIMessageBox a number of times and reports each box.
//   <argument 0> <count> <caption, or - for none>
// A second thread learns from a thread hook that a box is up, finds it by
// its caption, notes the box and its owner window, and closes it with OK.
// One line per call: "result=<r> caption=<c> class=<owner class>
// rect=<x>,<y>,<w>,<h> topmost=<0|1>" (only "result=<r>" when no box showed),
// or "error <reason>" when DIMessageBox threw.
#include "di/DIE.h"
#include "di/DIMessageBox.h"
#include "support/NamedEvents.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HANDLE g_shown, g_done, g_noted;
HWND g_box;
std::string g_report;

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        char name[32] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        if (std::strcmp(name, "#32770") == 0) {
            g_box = reinterpret_cast<HWND>(wParam);
            SetEvent(g_shown);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI Closer(void*) {
    const HANDLE events[] = {g_shown, g_done};
    while (WaitForMultipleObjects(2, events, FALSE, ditest::kGuard) == WAIT_OBJECT_0) {
        char caption[512] = {};
        GetWindowTextA(g_box, caption, sizeof caption);
        const HWND box = FindWindowA("#32770", caption);
        const HWND owner = GetWindow(box, GW_OWNER);
        char ownerClass[128] = {};
        GetClassNameA(owner, ownerClass, sizeof ownerClass);
        RECT r = {};
        GetWindowRect(owner, &r);
        const bool topmost = (GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        char line[1024];
        std::snprintf(line, sizeof line, " caption=%s class=%s rect=%ld,%ld,%ld,%ld topmost=%d",
                      caption, ownerClass, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      topmost ? 1 : 0);
        g_report = line;
        SetEvent(g_noted);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1;
    const char* caption = argc > 2 && std::strcmp(argv[2], "-") != 0 ? argv[2] : nullptr;
    g_shown = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_noted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const HHOOK hook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
    const HANDLE closer = CreateThread(nullptr, 0, Closer, nullptr, 0, nullptr);
    for (int i = 0; i < count; ++i) {
        try {
            const int result = DIMessageBox("di message box probe", MB_OK, 0, caption);
            std::string report;
            if (result != 0 && WaitForSingleObject(g_noted, 0) == WAIT_OBJECT_0)
                report = g_report;
            std::printf("result=%d%s\n", result, report.c_str());
        } catch (const DIE& e) {
            std::printf("error %d\n", e.Reason());
        }
    }
    SetEvent(g_done);
    WaitForSingleObject(closer, ditest::kGuard);
    if (hook)
        UnhookWindowsHookEx(hook);
    return 0;
}
