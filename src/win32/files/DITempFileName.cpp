#include "di/DITempFileName.h"

#include "di/DIFileE.h"

#include <windows.h>

RWCString DITempFileName(const RWCString& directory, int keep) {
    char name[MAX_PATH];
    if (GetTempFileNameA(directory.data(), "DI", 0, name) == 0)
        throw DIFileE(static_cast<long>(GetLastError()), __FILE__, __LINE__, nullptr);
    if (!keep)
        DeleteFileA(name);
    return RWCString(name);
}
