// The Win32 error code that a POSIX errno value stands for, so that the
// exceptions built from a system code (DIFileE and the others that keep a
// Win32 code) carry on POSIX systems the code that Windows gives for the
// same failure, and sort it into the same reason. A value with no Win32
// counterpart keeps its number under the customer bit (0x20000000), which
// Windows leaves to applications, so it is never taken for a system code.
// Written once for every family of the POSIX layer.
#pragma once

#include <cerrno>

namespace di::detail {

/// The customer bit of a Win32 code: set on errno values without a
/// counterpart (0x20000000 | errno).
constexpr unsigned long kErrnoCustomerBit = 0x20000000ul;

/// A failure the system gave no errno for (errno 0): ERROR_GEN_FAILURE.
constexpr unsigned long kNoErrnoCode = 31;

/// The Win32 code for errno value: ENOENT 2 (ERROR_FILE_NOT_FOUND), ENOTDIR
/// 3 (ERROR_PATH_NOT_FOUND), EMFILE and ENFILE 4, EACCES, EPERM and EISDIR 5,
/// EBADF 6, ENOMEM 8, EXDEV 17, EROFS 19, ETXTBSY 32, EEXIST 80, EINVAL 87,
/// EPIPE 109, ENOSPC 112, ESPIPE 132, ENOTEMPTY 145, EBUSY 170, ENAMETOOLONG
/// 206, EFBIG 223, EINTR and ECANCELED 995, EFAULT 998, EIO 1117, EDEADLK
/// 1131, EMLINK 1142, EDQUOT 1295, ETIMEDOUT 1460, ELOOP 1921, ENOSYS 1,
/// ENOTSUP 50, ENODEV and ENXIO 55, ECHILD 128, ENOEXEC 193, EOVERFLOW 534;
/// 0 gives kNoErrnoCode; any other value 0x20000000 | value.
constexpr unsigned long Win32CodeFromErrno(int value) {
    switch (value) {
    case 0:
        return kNoErrnoCode;
    case ENOSYS:
        return 1; // ERROR_INVALID_FUNCTION
    case ENOENT:
        return 2; // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
        return 3; // ERROR_PATH_NOT_FOUND: a part of the path is no directory
    case EMFILE:
    case ENFILE:
        return 4; // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5; // ERROR_ACCESS_DENIED (also what opening a directory gives)
    case EBADF:
        return 6; // ERROR_INVALID_HANDLE
    case ENOMEM:
        return 8; // ERROR_NOT_ENOUGH_MEMORY
    case EXDEV:
        return 17; // ERROR_NOT_SAME_DEVICE
    case EROFS:
        return 19; // ERROR_WRITE_PROTECT
    case ETXTBSY:
        return 32; // ERROR_SHARING_VIOLATION
#if defined(ENOTSUP)
    case ENOTSUP:
        return 50; // ERROR_NOT_SUPPORTED
#endif
#if defined(EOPNOTSUPP) && (!defined(ENOTSUP) || EOPNOTSUPP != ENOTSUP)
    case EOPNOTSUPP:
        return 50;
#endif
    case ENODEV:
    case ENXIO:
        return 55; // ERROR_DEV_NOT_EXIST
    case EEXIST:
        return 80; // ERROR_FILE_EXISTS
    case EINVAL:
        return 87; // ERROR_INVALID_PARAMETER
    case EPIPE:
        return 109; // ERROR_BROKEN_PIPE
    case ENOSPC:
        return 112; // ERROR_DISK_FULL
    case ECHILD:
        return 128; // ERROR_WAIT_NO_CHILDREN
    case ESPIPE:
        return 132; // ERROR_SEEK_ON_DEVICE
    case ENOEXEC:
        return 193; // ERROR_BAD_EXE_FORMAT
    case ENOTEMPTY:
        return 145; // ERROR_DIR_NOT_EMPTY
    case EBUSY:
        return 170; // ERROR_BUSY
    case ENAMETOOLONG:
        return 206; // ERROR_FILENAME_EXCED_RANGE
    case EFBIG:
        return 223; // ERROR_FILE_TOO_LARGE
    case EOVERFLOW:
        return 534; // ERROR_ARITHMETIC_OVERFLOW
    case EINTR:
    case ECANCELED:
        return 995; // ERROR_OPERATION_ABORTED
    case EFAULT:
        return 998; // ERROR_NOACCESS
    case EIO:
        return 1117; // ERROR_IO_DEVICE
    case EDEADLK:
        return 1131; // ERROR_POSSIBLE_DEADLOCK
    case EMLINK:
        return 1142; // ERROR_TOO_MANY_LINKS
#if defined(EDQUOT)
    case EDQUOT:
        return 1295; // ERROR_DISK_QUOTA_EXCEEDED
#endif
    case ETIMEDOUT:
        return 1460; // ERROR_TIMEOUT
    case ELOOP:
        return 1921; // ERROR_CANT_RESOLVE_FILENAME
    default:
        return kErrnoCustomerBit | static_cast<unsigned long>(value);
    }
}

/// The errno value that the Win32 code stands for, the way back of
/// Win32CodeFromErrno: 0 for 0 (success); where several values give one
/// code, the usual one (EACCES for 5, EMFILE for 4), else the lowest. False
/// when no errno value gives code.
inline bool ErrnoFromWin32Code(unsigned long code, int& value) noexcept {
    if (code == 0) { // ERROR_SUCCESS: no error
        value = 0;
        return true;
    }
    if ((code & kErrnoCustomerBit) != 0) {
        const unsigned long number = code & ~kErrnoCustomerBit;
        if (number == 0 || number > 0x7FFFu)
            return false;
        value = static_cast<int>(number);
        return true;
    }
    for (const int preferred : {EACCES, EMFILE}) {
        if (Win32CodeFromErrno(preferred) == code) {
            value = preferred;
            return true;
        }
    }
    for (int candidate = 1; candidate < 256; ++candidate) {
        if (Win32CodeFromErrno(candidate) == code) {
            value = candidate;
            return true;
        }
    }
    return false;
}

} // namespace di::detail
