// The Win32 types that di's interface names, declared exactly as <windows.h>
// declares them (with STRICT handle types, the default of MinGW-w64 and the
// Windows SDK), so that a di header brings in none of <windows.h>'s macros:
// no min and max, no A/W names. A program that includes <windows.h> as well
// gets the very same types; one that calls the Win32 API includes it itself.
#pragma once

typedef void* HANDLE;
struct HKEY__;
typedef struct HKEY__* HKEY;
struct HINSTANCE__;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES;
typedef struct _FILETIME FILETIME;
typedef struct tagVS_FIXEDFILEINFO VS_FIXEDFILEINFO;

#if !defined(_WIN32)
// No <windows.h> completes FILETIME on POSIX systems: here it is, laid out as
// Windows lays it out (two 32-bit words of 100 ns ticks since 1601).
struct _FILETIME {
    unsigned int dwLowDateTime;
    unsigned int dwHighDateTime;
};
#endif
