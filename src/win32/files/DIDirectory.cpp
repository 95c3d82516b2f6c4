#include "di/DIDirectory.h"

#include "internal/AnsiText.h"
#include "internal/GrowToFit.h"

#include <windows.h>

namespace {

using di::detail::GrowBuffer;

// A query that returns the text's length without the NUL when the text fits
// in the buffer, the length it needs (NUL included) when it does not, and 0
// on failure. Asked in UTF-16 and converted: the ANSI calls give up on a
// directory longer than MAX_PATH, which the long-path setting allows.
RWCString QueryDirectory(DWORD(WINAPI* query)(DWORD, LPWSTR)) {
    GrowBuffer buffer;
    std::size_t size = 0;
    const long status = di::detail::GrowToFit(
        buffer,
        [query](char* data, std::size_t capacity, std::size_t& got) -> long {
            const DWORD units = static_cast<DWORD>(capacity / sizeof(wchar_t));
            const DWORD r = query(units, reinterpret_cast<wchar_t*>(data));
            if (r == 0)
                return GetLastError() ? long(GetLastError()) : long(ERROR_GEN_FAILURE);
            got = std::size_t(r) * sizeof(wchar_t);
            return r < units ? di::detail::reg::kSuccess : di::detail::reg::kMoreData;
        },
        size);
    RWCString text;
    if (status != di::detail::reg::kSuccess ||
        !di::detail::AnsiFromWide(reinterpret_cast<const wchar_t*>(buffer.Data()),
                                  size / sizeof(wchar_t), text))
        return RWCString();
    return text;
}

} // namespace

RWCString DITempDirectory() {
    return QueryDirectory(GetTempPathW);
}

RWCString DICurrentDirectory() {
    return QueryDirectory(GetCurrentDirectoryW);
}
