// Test helper: tries to open the file argv[1] the way argv[2] says ("read",
// "write" or "delete"; the last deletes it) from a process of its own, with
// the widest sharing, and prints the Win32 error code (0 for success).
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const char* name = argv[1];
    DWORD error = 0;
    if (std::strcmp(argv[2], "delete") == 0) {
        if (!DeleteFileA(name))
            error = GetLastError();
    } else {
        const DWORD access = std::strcmp(argv[2], "write") == 0 ? GENERIC_WRITE : GENERIC_READ;
        HANDLE handle =
            CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            error = GetLastError();
        else
            CloseHandle(handle);
    }
    std::printf("%lu", error);
    return 0;
}
