// DINTErrorMessage gives the system's text for a Win32 error code.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// The system's text for code in the system's default language, unchanged
/// (its closing line break included); empty when the system has no text for
/// code. Throws nothing but std::bad_alloc. On POSIX systems code is a
/// Win32 code, as the library reports them there (DIFileE::OSError(),
/// DIChildProcessE::SystemCode(), DIDLL's reason): the strerror_r text (in
/// the locale's language) of the errno value it stands for, with a full
/// stop and "\n" added, e.g. "No such file or directory.\n" for 2; empty
/// for a code no errno value stands for.
DI_API RWCString DINTErrorMessage(unsigned long code);
