// The running operating system's version and platform. The first call of any
// of these functions reads the version once for the whole process (under the
// system-wide mutex "DIOSInfoInitialized"); every later call answers from
// that record without asking the system again. None of them throws except
// for a failure of the mutex itself (DIMutexE).
// On POSIX systems: the kernel's uname record, read once per process with no
// named mutex (and nothing that throws); the numbers are the first three of
// its release, so "6.1.0-18-amd64" gives 6, 1 and 0.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// The operating-system platform.
enum DI_OS_platform {
    DI_OS_other = 0,  ///< a platform identifier not listed here
    DI_OS_win32s = 1, ///< Win32s on Windows 3.1
    DI_OS_win95 = 2,  ///< the Windows 95 family (95, 98, Me)
    DI_OS_winnt = 3   ///< the Windows NT family
};

/// The major version number (6 for Windows 7; on POSIX systems the first
/// number of the kernel's release).
DI_API unsigned long DIOSMajorVersion();
/// The minor version number (1 for Windows 7; on POSIX systems the second).
DI_API unsigned long DIOSMinorVersion();
/// The build number exactly as the system reports it; on the Windows 95
/// family its high word carries other information. On POSIX systems: the
/// release's third number (0 when it has none).
DI_API unsigned long DIOSBuild();
/// The platform family. On POSIX systems: always DI_OS_other.
DI_API DI_OS_platform DIOSPlatform();
/// The system's additional text (on NT, the installed service pack's name).
/// On POSIX systems: uname's system name, release and version, one blank
/// between each ("Linux 6.1.0-18-amd64 #1 SMP ...", as uname -srv prints).
DI_API RWCString DIOSAdditionalInfo();
