#include "di/DINTErrorMessage.h"

#include "internal/Win32Handles.h"

#include <windows.h>

#include <cstring>

RWCString DINTErrorMessage(unsigned long code) {
    // The system's buffer is given back however the result's building ends.
    di::detail::OwnedLocalMemory text;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    const DWORD n = FormatMessageA(flags, nullptr, code, 0, reinterpret_cast<char*>(text.Receive()),
                                   256, nullptr);
    if (n == 0 || !text)
        return RWCString();
    // The text runs to its NUL inside the system's buffer: under a multi-byte
    // code page the count returned may be in UTF-16 units, fewer than its bytes.
    const std::size_t allocated = LocalSize(text.Get());
    const std::size_t length = allocated ? strnlen(text.Get(), allocated) : n;
    return RWCString(text.Get(), static_cast<unsigned>(length));
}
