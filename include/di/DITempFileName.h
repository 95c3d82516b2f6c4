// DITempFileName asks the system for a new, unique file name in a directory.
// The system makes the name (the directory, the prefix "DI", hexadecimal
// digits and the extension .tmp) and creates the file, empty, so that no
// other caller in any process can be given the same name.
#pragma once

#include "di/DIExport.h"
#include "di/RWCString.h"

/// The full name of a new file in directory (GetTempFileNameA). With keep
/// nonzero the new empty file stays; with keep 0 it is deleted again and
/// only the name is returned (which another caller may then be given too).
/// Throws DIFileE with GetLastError()'s code (reason os_failure for the
/// file-system codes, for example a directory that does not exist) and no
/// explanation text. A directory longer than 246 characters (MAX_PATH - 14
/// UTF-16 units, its \\?\ prefix counted: the longest the system takes,
/// also under the long-path setting) is refused before the system is asked:
/// DIFileE with code 206 (ERROR_FILENAME_EXCED_RANGE) and the explanation
/// "Path too long for a temporary file name: ...".
/// On POSIX systems the name is the directory, '/', "DI", eight hexadecimal
/// digits and ".tmp", made with O_CREAT | O_EXCL (never through a link),
/// mode 0600; a directory that is empty, missing or no directory gives 267
/// (ERROR_DIRECTORY, as Windows answers), and the limit is PATH_MAX - 16
/// bytes (without the directory's closing '/'), so long paths work.
DI_API RWCString DITempFileName(const RWCString& directory, int keep);
