// The C interface's Windows side: texts are checked against the ANSI code
// page by the system's own conversion, which refuses what it cannot read;
// system codes are GetLastError's.
#include "capi/CApiBoundary.h"

#include "internal/AnsiText.h"

#include <windows.h>

namespace di::capi {

void BeginCall() noexcept {}

bool IsCodePageText(const char* text) {
    std::wstring wide;
    return detail::WideFromAnsi(text, wide);
}

std::uint32_t SystemCodeNow() noexcept {
    return GetLastError();
}

void ResetSystemCode() noexcept {
    SetLastError(0);
}

std::uint32_t FailedWaitCode() noexcept {
    return GetLastError();
}

void RemoveFile(const char* name) noexcept {
    DeleteFileA(name);
}

} // namespace di::capi
