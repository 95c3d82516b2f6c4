#include "di/DITempFileName.h"

#include "di/DIFileE.h"

#include "internal/AnsiText.h"
#include "internal/LongPath.h"

#include <windows.h>

namespace {

// GetTempFileName writes the name into a buffer of MAX_PATH characters: the
// directory, a backslash, the prefix, up to four hexadecimal digits and
// ".tmp", then the NUL. A directory longer than this leaves no room for the
// rest, with or without the \\?\ prefix and the long-path setting (the
// system is documented to refuse it). The wide call is used, counted in
// UTF-16 units as the system counts: the ANSI call would copy the name into
// MAX_PATH bytes, which a name in a multi-byte code page (such as UTF-8) can
// need more of.
const std::size_t kLongestDirectory = MAX_PATH - 14;

[[noreturn]] void ThrowTooLong() {
    throw DIFileE(long(ERROR_FILENAME_EXCED_RANGE), __FILE__, __LINE__,
                  "Path too long for a temporary file name: the system takes a directory of "
                  "at most 246 characters");
}

} // namespace

RWCString DITempFileName(const RWCString& directory, int keep) {
    std::wstring wideDirectory;
    if (!di::detail::LongPath(directory.data(), wideDirectory))
        throw DIFileE(long(ERROR_NO_UNICODE_TRANSLATION), __FILE__, __LINE__, nullptr);
    if (wideDirectory.size() > kLongestDirectory)
        ThrowTooLong();
    wchar_t wide[MAX_PATH + 1] = {};
    if (GetTempFileNameW(wideDirectory.c_str(), L"DI", 0, wide) == 0)
        throw DIFileE(static_cast<long>(GetLastError()), __FILE__, __LINE__, nullptr);
    RWCString name;
    const bool converted = di::detail::AnsiFromWide(wide, MAX_PATH, name);
    if (!keep || !converted)
        DeleteFileW(wide);
    if (!converted)
        throw DIFileE(long(ERROR_NO_UNICODE_TRANSLATION), __FILE__, __LINE__, nullptr);
    return name;
}
