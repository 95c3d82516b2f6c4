// The C interface's POSIX side: texts are UTF-8, checked strictly (no
// overlong forms, no surrogates, nothing past U+10FFFF), as the Windows side
// checks them under code page 65001. System codes are the Win32 codes that
// errno values stand for, so a caller sees the numbers Windows gives for
// the same failure; errno is cleared as each call begins, so a code is
// always the call's own.
#include "capi/CApiBoundary.h"

#include "internal/posix/ErrnoWin32Code.h"

#include <cerrno>

#include <unistd.h>

namespace di::capi {

void BeginCall() noexcept {
    errno = 0;
}

bool IsCodePageText(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char c = *p;
        unsigned length = 0;
        unsigned long value = 0;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            value = c & 0x07;
        } else {
            return false;
        }
        for (unsigned i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) // also stops at the NUL
                return false;
            value = (value << 6) | (p[i] & 0x3F);
        }
        if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) ||
            value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        p += length;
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
