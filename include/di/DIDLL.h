// DIDLL holds one dynamic library loaded by path name and hands out the
// addresses of its exported functions. The library is freed by Unload, by
// the next Load or when the object goes. The system counts loads, so several
// DIDLL objects may hold the same library. A DIDLL is neither copied nor
// assigned. On POSIX systems the library is a shared object (dlopen).
#pragma once

#include "di/DIExport.h"

#include "di/DIWin32Types.h"

class DI_API DIDLL {
public:
    /// An exported function that takes nothing and returns int (standard
    /// call; on POSIX systems the C calling convention, which has no other).
#if defined(_WIN32)
    typedef int(__stdcall* Function)(); ///< WINAPI
#else
    typedef int (*Function)();
#endif

    /// Load(path); throws as Load does, and then no object results.
    explicit DIDLL(const char* path);
    DIDLL(const DIDLL&) = delete;
    DIDLL& operator=(const DIDLL&) = delete;
    /// Frees the library held, if any.
    ~DIDLL();

    /// Frees the library held (if any), then loads path (LoadLibrary; a path
    /// longer than MAX_PATH is loaded in its \\?\ form, a bare name is searched for).
    /// On failure throws DIE with the reason GetLastError() gave and the text
    /// "Unable to load a DLL using the pathname, " followed by path; the
    /// object then holds no library. On POSIX systems: dlopen (RTLD_NOW,
    /// RTLD_LOCAL; a name without '/' is searched as dlopen searches), and
    /// the reason is the Win32 code LoadLibrary gives for the same failure:
    /// 126 for a missing file, 5 for one that cannot be read or a directory,
    /// 193 for a file that opens but does not load, 87 for a null path;
    /// dlerror's text is not kept.
    void Load(const char* path);
    /// Frees the library held; does nothing when there is none.
    void Unload();
    /// The address of the export name, or null when the library has no such
    /// export or none is held.
    Function GetFunctionAddress(const char* name) const;

private:
    HMODULE module_;
};
