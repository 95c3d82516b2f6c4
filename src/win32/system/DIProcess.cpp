#include "di/DIProcess.h"

#include <windows.h>

#include <vector>

DICommandLine DIProcess::CommandLine() {
    return DICommandLine();
}

RWCString DIProcess::Expand(const char* text) {
    if (!text)
        return RWCString();
    // The size counts the NUL. The environment may grow between the two
    // calls (another thread): ask again until the expansion fits.
    DWORD size = ExpandEnvironmentStringsA(text, nullptr, 0);
    while (size != 0) {
        std::vector<char> buffer(size + 1);
        const DWORD needed = ExpandEnvironmentStringsA(text, buffer.data(), size);
        if (needed == 0)
            break;
        if (needed <= size) {
            buffer[size] = '\0';
            return RWCString(buffer.data());
        }
        size = needed;
    }
    return RWCString(text);
}
