#include "internal/LongPath.h"

#include "internal/AnsiText.h"
#include "internal/GrowToFit.h"

#include <windows.h>

namespace di::detail {

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* start) {
    return text.compare(0, std::char_traits<wchar_t>::length(start), start) == 0;
}

// The absolute form of path, as GetFullPathNameW makes it; false when the
// system cannot.
bool FullPath(const std::wstring& path, std::wstring& result) {
    GrowBuffer buffer;
    std::size_t size = 0;
    const long status = GrowToFit(
        buffer,
        [&path](char* data, std::size_t capacity, std::size_t& got) -> long {
            const DWORD units = static_cast<DWORD>(capacity / sizeof(wchar_t));
            // The length without the NUL when it fits, with it when it does not.
            const DWORD n =
                GetFullPathNameW(path.c_str(), units, reinterpret_cast<wchar_t*>(data), nullptr);
            if (n == 0)
                return GetLastError() ? long(GetLastError()) : long(ERROR_GEN_FAILURE);
            got = std::size_t(n) * sizeof(wchar_t);
            return n < units ? reg::kSuccess : reg::kInsufficientBuffer;
        },
        size);
    if (status != reg::kSuccess)
        return false;
    result.assign(reinterpret_cast<const wchar_t*>(buffer.Data()), size / sizeof(wchar_t));
    return true;
}

} // namespace

bool LongPath(const char* path, std::wstring& result) {
    std::wstring wide;
    if (!path || !WideFromAnsi(path, wide))
        return false;
    if (StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\") ||
        wide.size() <= kLongPathFrom) {
        result.swap(wide);
        return true;
    }
    std::wstring full;
    if (!FullPath(wide, full))
        return false;
    if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\"))
        result.swap(full);
    else if (StartsWith(full, L"\\\\"))
        result = L"\\\\?\\UNC\\" + full.substr(2);
    else
        result = L"\\\\?\\" + full;
    return true;
}

} // namespace di::detail
