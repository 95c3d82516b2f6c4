// DINTErrorMessage gives the system's text for a Win32 error code.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// The system's text for code in the system's default language, unchanged
/// (its closing line break included); empty when the system has no text for
/// code. Throws nothing but std::bad_alloc. On POSIX systems code is an
/// errno value: its strerror_r text (in the locale's language, English in
/// the "C" locale) as a sentence, a full stop and "\n" added, for example
/// "No such file or directory.\n"; empty for a value without a text of
/// its own.
DI_API RWCString DINTErrorMessage(unsigned long code);
