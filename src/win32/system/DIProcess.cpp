#include "di/DIProcess.h"

#include "internal/GrowToFit.h"

#include <windows.h>

#include <cstring>

DICommandLine DIProcess::CommandLine() {
    return DICommandLine();
}

RWCString DIProcess::Expand(const char* text) {
    if (!text)
        return RWCString();
    // The size ExpandEnvironmentStringsA reports counts the NUL, in UTF-16
    // units on some systems (Wine under the UTF-8 code page), so it may be
    // short of the bytes the text takes: then the conversion into the buffer
    // fails and leaves no NUL in it. So the result counts only when its NUL
    // lies inside the buffer; otherwise the buffer grows. The environment
    // may also grow between two calls (another thread).
    di::detail::GrowBuffer buffer;
    std::size_t length = 0;
    const long status = di::detail::GrowToFit(
        buffer,
        [text](char* data, std::size_t capacity, std::size_t& size) -> long {
            std::memset(data, 1, capacity); // no NUL unless the system writes one
            const DWORD needed =
                ExpandEnvironmentStringsA(text, data, static_cast<DWORD>(capacity));
            if (needed == 0)
                return ERROR_GEN_FAILURE;
            const void* end = std::memchr(data, '\0', capacity);
            if (needed > capacity || !end) {
                size = needed;
                return di::detail::win32::kMoreData;
            }
            size = static_cast<std::size_t>(static_cast<const char*>(end) - data);
            return di::detail::win32::kSuccess;
        },
        length);
    return status == di::detail::win32::kSuccess ? RWCString(buffer.Data(), length)
                                                 : RWCString(text);
}
