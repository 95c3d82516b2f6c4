#include "internal/AnsiText.h"

#include "internal/GrowToFit.h"

#include <windows.h>

#include <climits>

namespace di::detail {

bool AnsiFromWide(const wchar_t* text, std::size_t units, RWCString& result) {
    std::size_t length = 0;
    while (length < units && text[length] != 0)
        ++length;
    if (length == 0) {
        result = RWCString("");
        return true;
    }
    if (length > INT_MAX)
        return false;
    const int wide = static_cast<int>(length);
    // A text the code page cannot hold exactly fails: an unpaired surrogate
    // under UTF-8, a character without bytes of its own (that would become
    // '?' or a best-fit look-alike) under the others. Two names must never
    // become one. UTF-8 refuses the flags of the others, and the ANSI code
    // page may be UTF-8 (by the program's manifest).
    const bool utf8 = GetACP() == CP_UTF8;
    const UINT page = utf8 ? CP_UTF8 : CP_ACP;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL* const used = utf8 ? nullptr : &lossy;
    GrowBuffer buffer;
    std::size_t size = 0;
    const long status = GrowToFit(
        buffer,
        [&](char* data, std::size_t capacity, std::size_t& got) -> long {
            const int n = WideCharToMultiByte(page, flags, text, wide, data,
                                              static_cast<int>(capacity), nullptr, used);
            if (n > 0) {
                got = static_cast<std::size_t>(n);
                return lossy ? static_cast<long>(ERROR_NO_UNICODE_TRANSLATION) : win32::kSuccess;
            }
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
                return static_cast<long>(GetLastError());
            const int needed =
                WideCharToMultiByte(page, flags, text, wide, nullptr, 0, nullptr, used);
            if (lossy)
                return static_cast<long>(ERROR_NO_UNICODE_TRANSLATION);
            got = needed > 0 ? static_cast<std::size_t>(needed) : 0;
            return win32::kInsufficientBuffer;
        },
        size);
    if (status != win32::kSuccess)
        return false;
    result = RWCString(buffer.Data(), static_cast<unsigned>(size));
    return true;
}

std::size_t AnsiCutMargin() {
    CPINFO info;
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 2 ? info.MaxCharSize : 2;
}

bool WideFromAnsi(const char* text, std::wstring& result) {
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (units <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, &wide[0], units) != units)
        return false;
    wide.resize(static_cast<std::size_t>(units) - 1); // the NUL
    result.swap(wide);
    return true;
}

} // namespace di::detail
