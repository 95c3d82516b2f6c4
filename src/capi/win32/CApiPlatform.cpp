// The C interface's Windows side: texts are checked against the ANSI code
// page by the system's own conversion, which refuses what it cannot read.
#include "capi/CApiBoundary.h"

#include "internal/AnsiText.h"

#include <windows.h>

namespace di::capi {

bool IsCodePageText(const char* text) {
    std::wstring wide;
    return detail::WideFromAnsi(text, wide);
}

std::uint32_t SystemCodeNow() noexcept {
    return GetLastError();
}

} // namespace di::capi
