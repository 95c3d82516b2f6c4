#include "internal/LongPath.h"

#include "internal/AnsiText.h"
#include "internal/SystemText.h"

#include <windows.h>

namespace di::detail {

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* start) {
    return text.compare(0, std::char_traits<wchar_t>::length(start), start) == 0;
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
    if (!FullPathWide(wide, full))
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
