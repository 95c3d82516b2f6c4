// The system's declarations ditool's portable files use: on POSIX systems
// the registry's constants di gives its callers, and the few other Windows
// values ditool names (version resources, timeouts, the file errors DIFileE
// reports with Windows' codes).
#pragma once

#include "di/DIRegKeyConstants.h"

/// No limit, for the timeouts of DIChildProcess and DIRegKeyWatch.
#define INFINITE 0xFFFFFFFFul

// The file errors DITempFileName reports, as Windows numbers them.
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIRECTORY 267L

// A version resource's flags, target systems and file types.
#define VS_FF_DEBUG 0x00000001ul
#define VS_FF_PRERELEASE 0x00000002ul
#define VS_FF_PATCHED 0x00000004ul
#define VS_FF_PRIVATEBUILD 0x00000008ul
#define VS_FF_INFOINFERRED 0x00000010ul
#define VS_FF_SPECIALBUILD 0x00000020ul
#define VOS_UNKNOWN 0x00000000ul
#define VOS_DOS 0x00010000ul
#define VOS_OS216 0x00020000ul
#define VOS_OS232 0x00030000ul
#define VOS_NT 0x00040000ul
#define VOS_WINCE 0x00050000ul
#define VOS__BASE 0x00000000ul
#define VOS__WINDOWS16 0x00000001ul
#define VOS__PM16 0x00000002ul
#define VOS__PM32 0x00000003ul
#define VOS__WINDOWS32 0x00000004ul
#define VFT_UNKNOWN 0x00000000ul
#define VFT_APP 0x00000001ul
#define VFT_DLL 0x00000002ul
#define VFT_DRV 0x00000003ul
#define VFT_FONT 0x00000004ul
#define VFT_VXD 0x00000005ul
#define VFT_STATIC_LIB 0x00000007ul

/// What ditool reg's help adds about the registry of POSIX systems.
#define DITOOL_REG_SYSTEM_HELP                                                                     \
    "On this system the registry is di's own store (one SQLite file per root:\n"                   \
    "HKCU in $XDG_CONFIG_HOME/di/registry, HKLM in $DI_REGISTRY_MACHINE_DIR),\n"                   \
    "which keeps keys, class texts and values only: no security descriptors\n"                     \
    "(a watch sees no security changes), no registry links, no volatile keys.\n"                   \
    "--view 32 and 64 are taken and change nothing (one store serves both\n"                       \
    "views). HKDD lives in the memory of each process, so set, delete and\n"                       \
    "import refuse it (exit code 1): what they wrote would go with ditool.\n"                      \
    "HKCR is HKLM\\Software\\Classes, HKCC a key of HKLM, HKU holds only the\n"                    \
    "user's login name, which is HKCU. A REGEDIT4 file is read as UTF-8 (there\n"                  \
    "is no ANSI code page), bytes that are not UTF-8 refused with their line.\n"                   \
    "\n"

/// What ditool run's help adds about starting programs on POSIX systems.
#define DITOOL_RUN_SYSTEM_HELP                                                                     \
    "On this system PROGRAM gets the arguments byte for byte; a name with a\n"                     \
    "'/' is used as given, a bare one searched for on the absolute entries of\n"                   \
    "PATH only (not beside ditool); a .bat or .cmd file runs as any other\n"                       \
    "program. PROGRAM leads a session of its own: --timeout ends its process\n"                    \
    "group, not a process that left it.\n"                                                         \
    "\n"

/// What ditool version's help adds on POSIX systems.
#define DITOOL_VERSION_SYSTEM_HELP                                                                 \
    "On this system FILE is read as a Windows module (PE32 or PE32+), a bare\n"                    \
    "name looked for beside ditool, in the current directory, then on PATH;\n"                     \
    "without FILE ditool shows the version block built into it.\n"

/// What ditool error's help adds on POSIX systems.
#define DITOOL_ERROR_SYSTEM_HELP                                                                   \
    "On this system CODE is a Win32 code, as di reports failures everywhere,\n"                    \
    "and the text strerror's for the errno value it stands for (2 is ENOENT),\n"                   \
    "as a sentence.\n"

/// What ditool os's help adds on POSIX systems.
#define DITOOL_OS_SYSTEM_HELP                                                                      \
    "On this system the version is the first numbers of the kernel's release,\n"                   \
    "the platform \"other\", and the text uname's system name, release and\n"                      \
    "version.\n"
