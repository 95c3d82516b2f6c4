// The system's temporary directory and the process's current directory, as
// texts. Neither throws: a failed query gives an empty string.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// The temporary directory (GetTempPath), with its trailing backslash;
/// empty when the query fails. The text is read whole, of any length, in
/// the ANSI code page (a directory that changes while it is read is asked
/// for again). On POSIX systems: $TMPDIR, else /tmp, as a full path
/// ("." and ".." taken out) with its closing '/'; named whether it
/// exists or not, as GetTempPath does.
DI_API RWCString DITempDirectory();

/// The current directory (GetCurrentDirectory), for example "C:\work" or,
/// at a drive's root, "C:\"; empty when the query fails; read as
/// DITempDirectory is. On POSIX systems "/" at the root, of any length
/// (also past PATH_MAX); empty when it was removed.
DI_API RWCString DICurrentDirectory();
