// The owners of the Win32 resources the library holds, on UniqueResource:
// kernel handles (null and INVALID_HANDLE_VALUE are both empty), registry
// keys (a predefined root is never closed), modules, find handles and
// LocalAlloc'd memory (the buffers FormatMessageA allocates) and C runtime
// streams. Every close
// keeps the thread's last error as it was, so that an error path may close
// first and then report GetLastError().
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
    static HANDLE Invalid() noexcept { return nullptr; }
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept {
        const LastErrorKeeper keep;
        CloseHandle(h);
    }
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
    static HKEY Invalid() noexcept { return nullptr; }
    static bool IsValid(HKEY key) noexcept { return key != nullptr && !IsPredefinedRegKey(key); }
    static void Close(HKEY key) noexcept {
        const LastErrorKeeper keep;
        RegCloseKey(key);
    }
};

struct ModuleTraits {
    using pointer = HMODULE;
    static HMODULE Invalid() noexcept { return nullptr; }
    static bool IsValid(HMODULE module) noexcept { return module != nullptr; }
    static void Close(HMODULE module) noexcept {
        const LastErrorKeeper keep;
        FreeLibrary(module);
    }
};

struct FindHandleTraits {
    using pointer = HANDLE;
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept {
        const LastErrorKeeper keep;
        FindClose(h);
    }
};

/// For buffers the system allocates with LocalAlloc (FormatMessageA's
/// FORMAT_MESSAGE_ALLOCATE_BUFFER): Receive() gives the address to pass.
struct LocalMemoryTraits {
    using pointer = char*;
    static char* Invalid() noexcept { return nullptr; }
    static bool IsValid(char* memory) noexcept { return memory != nullptr; }
    static void Close(char* memory) noexcept {
        const LastErrorKeeper keep;
        LocalFree(memory);
    }
};

/// A C runtime stream (fopen, _fdopen): fclose also closes the descriptor and
/// the system handle beneath it.
struct CFileTraits {
    using pointer = FILE*;
    static FILE* Invalid() noexcept { return nullptr; }
    static bool IsValid(FILE* file) noexcept { return file != nullptr; }
    static void Close(FILE* file) noexcept {
        const LastErrorKeeper keep;
        std::fclose(file);
    }
};

using OwnedHandle = UniqueResource<KernelHandleTraits>;
using OwnedRegKey = UniqueResource<RegKeyTraits>;
using OwnedModule = UniqueResource<ModuleTraits>;
using OwnedFindHandle = UniqueResource<FindHandleTraits>;
using OwnedLocalMemory = UniqueResource<LocalMemoryTraits>;
using OwnedCFile = UniqueResource<CFileTraits>;

} // namespace di::detail
