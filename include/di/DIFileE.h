// DIFileE is the exception of the di file operations (temporary files,
// temporary file names). Besides DIE's reason and explanation it keeps the
// operating-system error code it was built from (0 when none), and it sorts
// Win32 error codes and C runtime errno values into its reasons through two
// public translation tables. It has no default texts of its own: an empty
// explanation filled in later gets DIE's.
#pragma once

#include "di/DIE.h"

// The Reason setters hide DIE::Reason(int) by design: an integer given to a
// DIFileE is a Win32 code. Compilers that warn of the hiding are told so.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
class DI_API DIFileE : public DIE {
public:
    /// The reasons the library uses. Every Win32 code or errno value outside
    /// the tables gives -1, DIE's value for no reason (hence the fixed int
    /// type). The values 1, 2, 4, 5 and 6 are unused and left unnamed.
    enum reason : int {
        read_only_file = 0,    ///< the read-only attribute is in the way
        os_failure = 3,        ///< a Win32 error code of OSErrorToReason's table
        crt_failure = 7,       ///< an errno value of errnoToReason's table
        status_unavailable = 8 ///< a file's status cannot be read
    };

    /// The given reason and explanation (empty when null); OSError() 0.
    DIFileE(reason r, const char* file, int line, const char* explanation);
    /// Reason OSErrorToReason(code), the explanation (empty when null);
    /// OSError() is code. Takes GetLastError()'s value directly.
    DIFileE(long code, const char* file, int line, const char* explanation);
    /// Copies reason, explanation and operating-system error code.
    DIFileE(const DIFileE& other);
    /// Copies reason and explanation; the target keeps its own OSError().
    DIFileE& operator=(const DIFileE& other);
    ~DIFileE() override;

    /// The reason as DIE keeps it.
    int Reason() const override;
    /// Sets the reason (the explanation becomes DIE's default text for it)
    /// and resets OSError() to 0.
    virtual void Reason(reason r);
    /// Sets the reason OSErrorToReason(code) as Reason(reason) does, but
    /// keeps code as OSError(). An integer argument here is always a Win32
    /// code; DIE::Reason(int) stays reachable through a DIE reference.
    void Reason(long code);

    /// The Win32 error code this exception was built from, 0 when none.
    /// On POSIX systems the library's throws carry the Win32 code that the
    /// system's errno stands for (ENOENT 2, EACCES 5, EEXIST 80, ...; a
    /// value without one 0x20000000 | errno), so the reasons are Windows';
    /// DINTErrorMessage there reads errno values, not these codes.
    unsigned long OSError() const { return osError_; }

    /// os_failure for the Win32 file, disk, sharing and network codes of the
    /// table (2 to 6, 11, 12, 15 to 27, ... 999); -1 for every other code,
    /// 0 and ERROR_INVALID_PARAMETER (87) among them.
    static reason OSErrorToReason(unsigned long code);
    /// crt_failure for EPERM, ENOENT, EIO, EBADF, EACCES, EINVAL, ENFILE,
    /// EMFILE, ENOSPC and EDEADLOCK (by name, as this runtime numbers them);
    /// -1 for every other value.
    static reason errnoToReason(int value);

private:
    unsigned long osError_;
};
#pragma GCC diagnostic pop
