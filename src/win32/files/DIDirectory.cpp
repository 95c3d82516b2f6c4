#include "di/DIDirectory.h"

#include "internal/GrowToFit.h"

#include <windows.h>

namespace {

using di::detail::GrowBuffer;

// A query that returns the text's length without the NUL when the text fits
// in the buffer, the length it needs (NUL included) when it does not, and 0
// on failure. The length is in bytes, whatever the code page: the system
// counts the directory's ANSI form, not its UTF-16 one.
RWCString QueryDirectory(DWORD(WINAPI* query)(DWORD, LPSTR)) {
    GrowBuffer buffer;
    std::size_t length = 0;
    const long status = di::detail::GrowToFit(
        buffer,
        [query](char* data, std::size_t capacity, std::size_t& size) -> long {
            const DWORD r = query(static_cast<DWORD>(capacity), data);
            if (r == 0)
                return GetLastError() ? static_cast<long>(GetLastError())
                                      : static_cast<long>(ERROR_GEN_FAILURE);
            size = r;
            return r < capacity ? di::detail::win32::kSuccess : di::detail::win32::kMoreData;
        },
        length);
    return status == di::detail::win32::kSuccess ? RWCString(buffer.Data(), length) : RWCString();
}

} // namespace

RWCString DITempDirectory() {
    return QueryDirectory(GetTempPathA);
}

RWCString DICurrentDirectory() {
    return QueryDirectory(GetCurrentDirectoryA);
}
