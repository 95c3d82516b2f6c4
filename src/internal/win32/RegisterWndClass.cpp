#include "internal/RegisterWndClass.h"

#include "internal/AfxStandIn.h"

namespace di::detail {

namespace {

// User handles carry 32 significant bits on every Windows, also on Win64.
unsigned Hex(const void* handle) {
    return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(handle));
}

} // namespace

const char* RegisterWndClass(unsigned int style, HCURSOR cursor, HBRUSH brush, HICON icon) {
    char* const name = AfxGetThreadState()->m_szTempClassName;
    if (!cursor && !brush && !icon)
        wsprintfA(name, "DLI:%x", style);
    else
        wsprintfA(name, "DLI:%x:%x:%x:%x", style, Hex(cursor), Hex(brush), Hex(icon));

    const HINSTANCE module = GetModuleHandleA(nullptr);
    WNDCLASSA existing;
    if (GetClassInfoA(module, name, &existing))
        return name;

    WNDCLASSA windowClass{};
    windowClass.style = style;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = module;
    windowClass.hIcon = icon;
    windowClass.hCursor = cursor;
    windowClass.hbrBackground = brush;
    windowClass.lpszClassName = name;
    // Another thread may have registered the same class since the look-up.
    if (!AfxRegisterClass(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        AfxThrowResourceException();
    return name;
}

} // namespace di::detail
