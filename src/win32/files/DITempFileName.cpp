#include "di/DITempFileName.h"

#include "di/DIFileE.h"

#include <windows.h>

#include <cstring>

namespace {

// GetTempFileNameA writes the name into a buffer of MAX_PATH bytes: the
// directory, a backslash, the prefix, up to four hexadecimal digits and
// ".tmp", then the NUL. A directory longer than this leaves no room for the
// rest (and the system is documented to refuse it); counted in bytes, which
// are never fewer than the UTF-16 units the system counts, so the name's
// ANSI form always fits the buffer.
const std::size_t kLongestDirectory = MAX_PATH - 14;

} // namespace

RWCString DITempFileName(const RWCString& directory, int keep) {
    if (std::strlen(directory.data()) > kLongestDirectory)
        throw DIFileE(long(ERROR_FILENAME_EXCED_RANGE), __FILE__, __LINE__,
                      "Directory name too long for a temporary file name");
    char name[MAX_PATH + 1] = {};
    if (GetTempFileNameA(directory.data(), "DI", 0, name) == 0)
        throw DIFileE(static_cast<long>(GetLastError()), __FILE__, __LINE__, nullptr);
    if (!keep)
        DeleteFileA(name);
    return RWCString(name);
}
