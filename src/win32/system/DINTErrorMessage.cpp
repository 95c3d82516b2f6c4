#include "di/DINTErrorMessage.h"

#include <windows.h>

RWCString DINTErrorMessage(unsigned long code) {
    char* text = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    const DWORD n =
        FormatMessageA(flags, nullptr, code, 0, reinterpret_cast<char*>(&text), 256, nullptr);
    if (n == 0 || !text)
        return RWCString();
    RWCString result(text, static_cast<unsigned>(n));
    LocalFree(text);
    return result;
}
