#include "di/DIMessageBox.h"

#include "di/DIProcess.h"
#include "di/RWCString.h"
#include "internal/RegisterWndClass.h"
#include "internal/ScopeExit.h"

#include <windows.h>

namespace {

RWCString ProgramCaption() {
    const DICommandLine line = DIProcess::CommandLine();
    RWCString caption = line[0];
    if (caption.first('.') == RW_NPOS)
        caption += ".EXE";
    return caption;
}

// x for a window of width w on a screen of width cx: centred, then pulled
// back onto the screen.
int Centred(int cx, int w) {
    int x = cx / 2 - w / 2;
    if (x + w > cx)
        x = cx - w;
    if (x < 0)
        x = 0;
    return x;
}

} // namespace

int DIMessageBox(const char* text, unsigned int type, unsigned int, const char* caption) {
    const RWCString title = caption ? RWCString(caption) : ProgramCaption();

    const HINSTANCE module = GetModuleHandleA(nullptr);
    const RWCString className(di::detail::RegisterWndClass(
        CS_VREDRAW | CS_HREDRAW, LoadCursorA(module, IDC_ARROW), nullptr, nullptr));

    const HWND owner =
        CreateWindowExA(WS_EX_TOPMOST, className.data(), "", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                        0, 100, 100, nullptr, nullptr, module, nullptr);
    if (!owner)
        return 0;
    // The owner goes on every way out.
    const auto destroy = di::detail::OnScopeExit([owner] { DestroyWindow(owner); });

    RECT rect;
    if (!GetWindowRect(owner, &rect))
        return 0;
    const int x = Centred(GetSystemMetrics(SM_CXSCREEN), rect.right - rect.left);
    const int y = Centred(GetSystemMetrics(SM_CYSCREEN), rect.bottom - rect.top);
    if (!SetWindowPos(owner, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
        return 0;
    // Windows refuses the foreground to a process the user is not working
    // with; the top-most box is shown all the same rather than lost.
    SetForegroundWindow(owner);
    return MessageBoxA(owner, text, title.data(), type);
}
