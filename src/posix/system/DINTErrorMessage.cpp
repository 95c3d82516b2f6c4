#include "di/DINTErrorMessage.h"

#include "internal/posix/ErrnoWin32Code.h"

#include <cstring>

namespace {

// strerror_r comes in two forms: the XSI one returns 0 with the text in the
// buffer, or an error number for a value without a text; the GNU one
// returns the text, which may lie elsewhere.
[[maybe_unused]] const char* TextOf(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* TextOf(const char* result, const char*) {
    return result;
}

// Whether the system has a text of its own for value. The GNU form writes
// "Unknown error N" for a value it does not know, so it is asked for the
// value's name, which only known values have.
bool HasText(int value) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32)) &&          \
    defined(_GNU_SOURCE)
    return value == 0 || strerrorname_np(value) != nullptr;
#else
    static_cast<void>(value);
    return true;
#endif
}

} // namespace

RWCString DINTErrorMessage(unsigned long code) {
    // The library reports Win32 codes on every system: the text is the one
    // of the errno value the code stands for.
    int value = 0;
    if (!di::detail::ErrnoFromWin32Code(code, value) || !HasText(value))
        return RWCString();
    char buffer[1024] = {};
    const char* const text = TextOf(strerror_r(value, buffer, sizeof buffer), buffer);
    if (!text || !*text)
        return RWCString();
    // The shape of the system's texts on Windows: a sentence that ends in a
    // full stop and a line break (here the system's own, "\n").
    RWCString result(text);
    if (result(result.length() - 1) != '.')
        result.append('.');
    result.append('\n');
    return result;
}
