// The owners of the Win32 resources the library holds, on UniqueResource:
// kernel handles (null and INVALID_HANDLE_VALUE are both empty), registry
// keys (a predefined root is never closed), modules, find handles and
// LocalAlloc'd memory (the buffers FormatMessageA allocates) and C runtime
// streams. Every quiet close (Reset, reassignment, the destructor) keeps the
// thread's last error as it was, so that an error path may close first and
// then report GetLastError(); Close() reports the close's own result.
#pragma once

#include "internal/UniqueResource.h"

#include <windows.h>

#include <cstdio>

namespace di::detail {

/// Restores the thread's last error when it goes out of scope.
class LastErrorKeeper {
public:
    LastErrorKeeper() noexcept : error_(GetLastError()) {}
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;
    ~LastErrorKeeper() { SetLastError(error_); }

private:
    DWORD error_;
};

struct KernelHandleTraits {
    using pointer = HANDLE;
    using ErrorKeeper = LastErrorKeeper;
    static HANDLE Invalid() noexcept { return nullptr; }
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE h) noexcept { return CloseHandle(h) != 0; }
};

/// True for the handles of the predefined roots (HKEY_CURRENT_USER, ...),
/// which belong to the system and are never closed. On x86_64 they are the
/// sign-extended values of the Windows headers, so compare with those.
inline bool IsPredefinedRegKey(HKEY key) noexcept {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
           key == HKEY_USERS || key == HKEY_PERFORMANCE_DATA || key == HKEY_CURRENT_CONFIG ||
           key == HKEY_DYN_DATA;
}

struct RegKeyTraits {
    using pointer = HKEY;
    using ErrorKeeper = LastErrorKeeper;
    static HKEY Invalid() noexcept { return nullptr; }
    static bool IsValid(HKEY key) noexcept { return key != nullptr && !IsPredefinedRegKey(key); }
    static bool Close(HKEY key) noexcept { return RegCloseKey(key) == ERROR_SUCCESS; }
};

struct ModuleTraits {
    using pointer = HMODULE;
    using ErrorKeeper = LastErrorKeeper;
    static HMODULE Invalid() noexcept { return nullptr; }
    static bool IsValid(HMODULE module) noexcept { return module != nullptr; }
    static bool Close(HMODULE module) noexcept { return FreeLibrary(module) != 0; }
};

struct FindHandleTraits {
    using pointer = HANDLE;
    using ErrorKeeper = LastErrorKeeper;
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE h) noexcept { return FindClose(h) != 0; }
};

/// For buffers the system allocates with LocalAlloc (FormatMessageA's
/// FORMAT_MESSAGE_ALLOCATE_BUFFER): Receive() gives the address to pass.
struct LocalMemoryTraits {
    using pointer = char*;
    using ErrorKeeper = LastErrorKeeper;
    static char* Invalid() noexcept { return nullptr; }
    static bool IsValid(char* memory) noexcept { return memory != nullptr; }
    static bool Close(char* memory) noexcept { return LocalFree(memory) == nullptr; }
};

/// A C runtime stream (fopen, _fdopen): fclose also closes the descriptor and
/// the system handle beneath it.
struct CFileTraits {
    using pointer = FILE*;
    using ErrorKeeper = LastErrorKeeper;
    static FILE* Invalid() noexcept { return nullptr; }
    static bool IsValid(FILE* file) noexcept { return file != nullptr; }
    static bool Close(FILE* file) noexcept { return std::fclose(file) == 0; }
};

using OwnedHandle = UniqueResource<KernelHandleTraits>;
using OwnedRegKey = UniqueResource<RegKeyTraits>;
using OwnedModule = UniqueResource<ModuleTraits>;
using OwnedFindHandle = UniqueResource<FindHandleTraits>;
using OwnedLocalMemory = UniqueResource<LocalMemoryTraits>;
using OwnedCFile = UniqueResource<CFileTraits>;

} // namespace di::detail
