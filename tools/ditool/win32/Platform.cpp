// What ditool's portable files ask of Windows: the active code page (UTF-8
// by ditool's manifest, unless the system ignores it) and the system's
// calendar.
#include "Platform.h"

#include <windows.h>

#include <cstdio>

namespace ditool {

bool TextsAreUtf8() {
    return GetACP() == CP_UTF8;
}

std::size_t Utf16Length(const std::string& text) {
    if (text.empty())
        return 0;
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
    return units > 0 ? static_cast<std::size_t>(units) : text.size();
}

const char* NextCharacter(const char* text) {
    return CharNextA(text);
}

std::string TimeText(const FILETIME& time) {
    SYSTEMTIME utc;
    if ((time.dwLowDateTime == 0 && time.dwHighDateTime == 0) || !FileTimeToSystemTime(&time, &utc))
        return "(unknown)";
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", utc.wYear, utc.wMonth,
                  utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
    return text;
}

} // namespace ditool
