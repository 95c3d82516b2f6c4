// DINTErrorMessage gives the system's text for a Win32 error code.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// The system's text for code in the system's default language, unchanged
/// (its closing line break included); empty when the system has no text for
/// code. Throws nothing but std::bad_alloc.
DI_API RWCString DINTErrorMessage(unsigned long code);
