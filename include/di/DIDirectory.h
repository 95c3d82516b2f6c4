// The system's temporary directory and the process's current directory, as
// texts. Neither throws: a failed query gives an empty string.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// The temporary directory (GetTempPathA), with its trailing backslash;
/// empty when the query fails or the directory changes while it is read.
DI_API RWCString DITempDirectory();

/// The current directory (GetCurrentDirectoryA), for example "C:\work" or,
/// at a drive's root, "C:\"; empty when the query fails or the directory
/// changes while it is read.
DI_API RWCString DICurrentDirectory();
