// CFileStatus is the status record of one file, the small stand-in for the
// MFC record of the same name: its three times, its size, its attribute byte
// (the low byte of the Win32 file attributes) and its full name. A time of 0
// means that the time is not known, or, when applying a status, not given.
// On POSIX systems the attribute byte is 0x01 (read-only) or 0x80 (normal).
#pragma once

#include "di/CTime.h"

struct CFileStatus {
    CTime m_ctime;                 ///< creation time
    CTime m_mtime;                 ///< last-write time
    CTime m_atime;                 ///< last-access time
    unsigned long long m_size = 0; ///< size in bytes
    unsigned char m_attribute = 0; ///< FILE_ATTRIBUTE_* bits 0x01 to 0x80
    char m_szFullName[260] = {};   ///< full path, NUL-terminated (MAX_PATH bytes)
};
