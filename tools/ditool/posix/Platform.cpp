// What ditool's portable files ask of a POSIX system: texts are UTF-8 (the
// registry stores them as UTF-16LE), and FILETIME is read as Windows does.
#include "Platform.h"

#include "RegFile.h"

#include <cstdio>
#include <ctime>

namespace ditool {

bool TextsAreUtf8() {
    return true;
}

std::size_t Utf16Length(const std::string& text) {
    std::u16string units;
    return regfile::Utf8ToUtf16(text, units) ? units.size() : text.size();
}

const char* NextCharacter(const char* text) {
    const unsigned char lead = static_cast<unsigned char>(*text);
    if (lead == 0)
        return text;
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const char* next = text + 1;
    // Continuation bytes only: a malformed sequence ends where they do.
    for (int i = 1; i < length && (static_cast<unsigned char>(*next) & 0xC0) == 0x80; ++i)
        ++next;
    return next;
}

std::string TimeText(const FILETIME& time) {
    const unsigned long long ticks =
        static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    // 100 ns ticks since 1601; Windows takes times up to 0x7FFFFFFFFFFFFFFF.
    constexpr unsigned long long kTicksPerSecond = 10000000ull;
    constexpr unsigned long long kUnixEpochSeconds = 11644473600ull; // 1601 to 1970
    if (ticks == 0 || ticks > 0x7FFFFFFFFFFFFFFFull)
        return "(unknown)";
    const long long seconds =
        static_cast<long long>(ticks / kTicksPerSecond) - static_cast<long long>(kUnixEpochSeconds);
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (!gmtime_r(&when, &utc))
        return "(unknown)";
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

} // namespace ditool
