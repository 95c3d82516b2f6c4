#include "di/DIFileE.h"

#include <cerrno>

namespace {

// EDEADLOCK is the Windows runtime's name; other runtimes may call it EDEADLK.
#if defined(EDEADLOCK)
constexpr int kDeadlock = EDEADLOCK;
#else
constexpr int kDeadlock = EDEADLK;
#endif

struct CodeRange {
    unsigned long first, last;
};

// The Win32 error codes that are file-system, device, sharing or network
// failures, in ascending order.
constexpr CodeRange kOSFailures[] = {
    {2, 6},     // ERROR_FILE_NOT_FOUND .. ERROR_INVALID_HANDLE
    {11, 12},   // ERROR_BAD_FORMAT, ERROR_INVALID_ACCESS
    {15, 27},   // ERROR_INVALID_DRIVE .. ERROR_SECTOR_NOT_FOUND
    {29, 30},   // ERROR_WRITE_FAULT, ERROR_READ_FAULT
    {32, 34},   // ERROR_SHARING_VIOLATION .. ERROR_WRONG_DISK
    {36, 36},   // ERROR_SHARING_BUFFER_EXCEEDED
    {38, 39},   // ERROR_HANDLE_EOF, ERROR_HANDLE_DISK_FULL
    {52, 55},   // ERROR_DUP_NAME .. ERROR_DEV_NOT_EXIST
    {57, 60},   // ERROR_ADAP_HDW_ERR .. ERROR_BAD_REM_ADAP
    {62, 62},   // ERROR_NO_SPOOL_SPACE
    {64, 68},   // ERROR_NETNAME_DELETED .. ERROR_TOO_MANY_NAMES
    {70, 71},   // ERROR_SHARING_PAUSED, ERROR_REQ_NOT_ACCEP
    {80, 80},   // ERROR_FILE_EXISTS
    {82, 82},   // ERROR_CANNOT_MAKE
    {85, 86},   // ERROR_ALREADY_ASSIGNED, ERROR_INVALID_PASSWORD
    {88, 88},   // ERROR_NET_WRITE_FAULT
    {107, 108}, // ERROR_DISK_CHANGE, ERROR_DRIVE_LOCKED
    {111, 114}, // ERROR_BUFFER_OVERFLOW .. ERROR_INVALID_TARGET_HANDLE
    {117, 117}, // ERROR_INVALID_CATEGORY
    {123, 125}, // ERROR_INVALID_NAME .. ERROR_NO_VOLUME_LABEL
    {131, 132}, // ERROR_NEGATIVE_SEEK, ERROR_SEEK_ON_DEVICE
    {144, 145}, // ERROR_DIR_NOT_ROOT, ERROR_DIR_NOT_EMPTY
    {154, 154}, // ERROR_LABEL_TOO_LONG
    {161, 161}, // ERROR_BAD_PATHNAME
    {167, 167}, // ERROR_LOCK_FAILED
    {170, 170}, // ERROR_BUSY
    {182, 183}, // ERROR_INVALID_ORDINAL, ERROR_ALREADY_EXISTS
    {191, 191}, // ERROR_INVALID_EXE_SIGNATURE
    {193, 193}, // ERROR_BAD_EXE_FORMAT
    {206, 206}, // ERROR_FILENAME_EXCED_RANGE
    {208, 208}, // ERROR_META_EXPANSION_TOO_LONG
    {267, 267}, // ERROR_DIRECTORY
    {995, 997}, // ERROR_OPERATION_ABORTED .. ERROR_IO_PENDING
    {999, 999}, // ERROR_SWAPERROR
};

} // namespace

DIFileE::DIFileE(reason r, const char* file, int line, const char* explanation)
    : DIE(r, file, line, explanation), osError_(0) {}

DIFileE::DIFileE(long code, const char* file, int line, const char* explanation)
    : DIE(OSErrorToReason(static_cast<unsigned long>(code)), file, line, explanation),
      osError_(static_cast<unsigned long>(code)) {}

DIFileE::DIFileE(const DIFileE& other) = default;

DIFileE& DIFileE::operator=(const DIFileE& other) {
    DIE::operator=(other);
    return *this;
}

DIFileE::~DIFileE() = default;

int DIFileE::Reason() const {
    return DIE::Reason();
}

void DIFileE::Reason(reason r) {
    DIE::Reason(r);
    osError_ = 0;
}

void DIFileE::Reason(long code) {
    DIE::Reason(OSErrorToReason(static_cast<unsigned long>(code)));
    osError_ = static_cast<unsigned long>(code);
}

DIFileE::reason DIFileE::OSErrorToReason(unsigned long code) {
    for (const CodeRange& range : kOSFailures) {
        if (code < range.first)
            break;
        if (code <= range.last)
            return os_failure;
    }
    return reason(-1);
}

DIFileE::reason DIFileE::errnoToReason(int value) {
    switch (value) {
    case EPERM:
    case ENOENT:
    case EIO:
    case EBADF:
    case EACCES:
    case EINVAL:
    case ENFILE:
    case EMFILE:
    case ENOSPC:
    case kDeadlock:
        return crt_failure;
    default:
        return reason(-1);
    }
}
