#include "di/DIDirectory.h"

#include <windows.h>

#include <memory>

namespace {

// Asks once for the length (terminating NUL included), then for the text.
// A second answer of any other length than the first one promised means a
// failure or a directory that changed in between: the result is empty then.
RWCString QueryDirectory(DWORD(WINAPI* query)(DWORD, LPSTR)) {
    const DWORD needed = query(0, nullptr);
    if (needed == 0)
        return RWCString();
    const std::unique_ptr<char[]> buffer(new char[needed]);
    const DWORD written = query(needed, buffer.get());
    if (written != needed - 1)
        return RWCString();
    return RWCString(buffer.get(), written);
}

} // namespace

RWCString DITempDirectory() {
    return QueryDirectory(GetTempPathA);
}

RWCString DICurrentDirectory() {
    return QueryDirectory(GetCurrentDirectoryA);
}
