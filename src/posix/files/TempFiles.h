// What the temporary files and names of the POSIX side share: the making of
// a new file under a fresh name (never through a link, readable and
// writable by its owner alone), the attribute byte that POSIX permissions
// can stand for, and the throw of the system's errno as a Win32 code.
#pragma once

#include "di/RWCString.h"

#include "internal/posix/PosixHandles.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace di::detail {

/// The file attribute bits POSIX permissions can stand for.
constexpr unsigned long kAttributeReadOnly = 0x01; // FILE_ATTRIBUTE_READONLY
constexpr unsigned long kAttributeNormal = 0x80;   // FILE_ATTRIBUTE_NORMAL

/// The longest directory (without its closing '/') that a temporary name
/// fits in: the name, its separator and the NUL within PATH_MAX.
extern const std::size_t kLongestTempDirectory;

/// Throws DIFileE with the Win32 code of errno value error, no explanation.
[[noreturn]] void ThrowErrno(int error, const char* file, int line);

/// A new file in directory named "DI", eight hexadecimal digits and ".tmp",
/// made with O_CREAT | O_EXCL (so never through a link, and never a file
/// another caller has), mode 0600, opened with accessFlags (O_RDONLY,
/// O_WRONLY or O_RDWR, with O_APPEND). Throws DIFileE: code 206 with an
/// explanation for a directory longer than kLongestTempDirectory, 267
/// (ERROR_DIRECTORY) for an empty one, one that does not exist or is no
/// directory, 80 (ERROR_FILE_EXISTS) when every name tried was taken, else
/// the Win32 code of the system's errno.
OwnedFd MakeTempFile(const RWCString& directory, int accessFlags, RWCString& name);

/// The attribute byte of a file's mode: read-only when nobody may write it,
/// else normal.
unsigned long AttributesOfMode(mode_t mode) noexcept;

/// The file's attribute byte (the name itself, never a link's target);
/// false with errno when it cannot be read.
bool ReadAttributes(const char* name, unsigned long& attributes) noexcept;

/// Gives the file the permissions attributes stand for: read-only takes
/// every write permission away, anything else gives its owner the write
/// permission back when it was read-only. Through the name itself, never a
/// link. False with errno when the file cannot be changed.
bool WriteAttributes(const char* name, unsigned long attributes) noexcept;

/// name as an absolute path, "." and ".." and repeated '/' taken out without
/// asking the file system (a link in the path stays as it is); false when
/// the current directory cannot be read.
bool AbsolutePath(const char* name, RWCString& path);

} // namespace di::detail
