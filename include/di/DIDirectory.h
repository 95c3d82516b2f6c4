// The system's temporary directory and the process's current directory, as
// texts. Neither throws: a failed query gives an empty string.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// The temporary directory (GetTempPath), with its trailing backslash;
/// empty when the query fails. The text is read whole, of any length, in
/// the ANSI code page (a directory that changes while it is read is asked
/// for again).
DI_API RWCString DITempDirectory();

/// The current directory (GetCurrentDirectory), for example "C:\work" or,
/// at a drive's root, "C:\"; empty when the query fails; read as
/// DITempDirectory is.
DI_API RWCString DICurrentDirectory();
