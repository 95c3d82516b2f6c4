#include "internal/SystemText.h"

#include "internal/GrowToFit.h"

namespace di::detail {

namespace {

// Reads a text of call(buffer, units) -> DWORD, which returns the length
// without the NUL when it fits and, when it does not, the length needed
// (GetFullPathNameW, GetSystemDirectoryW) or units itself (GetModuleFileNameW).
template <class Call> bool ReadWide(Call call, std::wstring& result) {
    GrowBuffer buffer;
    std::size_t size = 0;
    const long status = GrowToFit(
        buffer,
        [&call](char* data, std::size_t capacity, std::size_t& got) -> long {
            const DWORD units = static_cast<DWORD>(capacity / sizeof(wchar_t));
            const DWORD n = call(reinterpret_cast<wchar_t*>(data), units);
            if (n == 0)
                return GetLastError() ? static_cast<long>(GetLastError())
                                      : static_cast<long>(ERROR_GEN_FAILURE);
            got = static_cast<std::size_t>(n) * sizeof(wchar_t);
            return n < units ? win32::kSuccess : win32::kInsufficientBuffer;
        },
        size);
    if (status != win32::kSuccess)
        return false;
    result.assign(reinterpret_cast<const wchar_t*>(buffer.Data()), size / sizeof(wchar_t));
    return true;
}

} // namespace

bool FullPathWide(const std::wstring& path, std::wstring& result) {
    return ReadWide(
        [&path](wchar_t* data, DWORD units) {
            return GetFullPathNameW(path.c_str(), units, data, nullptr);
        },
        result);
}

bool ProgramFileWide(std::wstring& result) {
    return ReadWide(
        [](wchar_t* data, DWORD units) { return GetModuleFileNameW(nullptr, data, units); },
        result);
}

bool SystemDirectoryWide(std::wstring& result) {
    return ReadWide([](wchar_t* data, DWORD units) { return GetSystemDirectoryW(data, units); },
                    result);
}

bool WindowsDirectoryWide(std::wstring& result) {
    return ReadWide([](wchar_t* data, DWORD units) { return GetWindowsDirectoryW(data, units); },
                    result);
}

} // namespace di::detail
