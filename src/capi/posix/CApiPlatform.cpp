// The C interface's POSIX side: texts are UTF-8, checked strictly (no
// overlong forms, no surrogates, nothing past U+10FFFF), as the Windows side
// checks them under code page 65001. System codes are the Win32 codes that
// errno values stand for, so a caller sees the numbers Windows gives for
// the same failure; errno is cleared as each call begins, so a code is
// always the call's own.
#include "capi/CApiBoundary.h"

#include "internal/Utf8.h"
#include "internal/posix/ErrnoWin32Code.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace di::capi {

void BeginCall() noexcept {
    errno = 0;
}

bool IsCodePageText(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t left = std::strlen(text);
    while (left > 0) {
        char32_t point = 0;
        const std::size_t length = detail::DecodeUtf8(p, left, point);
        if (length == 0)
            return false;
        p += length;
        left -= length;
    }
    return true;
}

std::uint32_t SystemCodeNow() noexcept {
    return errno == 0 ? 0u : static_cast<std::uint32_t>(detail::Win32CodeFromErrno(errno));
}

void ResetSystemCode() noexcept {
    errno = 0;
}

std::uint32_t FailedWaitCode() noexcept {
    // The handle was found in the table, so a lock or wait on a named
    // object fails only when its time runs out.
    return 0;
}

void RemoveFile(const char* name) noexcept {
    const int kept = errno;
    ::unlink(name);
    errno = kept;
}

} // namespace di::capi
