// The C interface's native side (sanitizer and fuzz builds): texts are
// UTF-8, checked strictly (no overlong forms, no surrogates, nothing past
// U+10FFFF), as the Windows side checks them under code page 65001.
#include "capi/CApiBoundary.h"

#include <cerrno>

namespace di::capi {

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
    return static_cast<std::uint32_t>(errno);
}

} // namespace di::capi
