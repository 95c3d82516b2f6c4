// The boundary of the C interface: every function of di.h runs its body
// through Run, which records the outcome for the calling thread and turns
// every C++ exception into a status, so none leaves the library. Beside it,
// the checks of what a caller passes in (pointers, texts, buffers) and the
// two ways results go out (the caller's buffer, a block for di_free).
#pragma once

#include "di/di.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace di::capi {

/// Records status with text and the system's code for this thread and
/// returns status.
di_status Fail(di_status status, const char* text, std::uint32_t code = 0) noexcept;
di_status Fail(di_status status, const std::string& text, std::uint32_t code = 0) noexcept;
/// Records success for this thread.
di_status Succeed() noexcept;
/// Records the exception being handled (inside a catch) and returns its status.
di_status FailFromException() noexcept;

/// What the platform does as a call of di.h begins (see CApiPlatform.cpp).
void BeginCall() noexcept;

/// Runs body (returning a di_status; DI_OK after a success that it did not
/// record itself) and records the outcome. Any exception becomes a status.
template <class Body> di_status Run(Body&& body) noexcept {
    BeginCall();
    try {
        const di_status status = body();
        return status == DI_OK ? Succeed() : status;
    } catch (...) {
        return FailFromException();
    }
}

/// DI_OK when pointer is not null, else DI_E_INVALID_ARGUMENT naming what.
di_status RequirePointer(const void* pointer, const char* what) noexcept;
/// DI_OK for a text of the process's code page; DI_E_INVALID_ARGUMENT for a
/// null one (unless mayBeNull), DI_E_INVALID_TEXT for bytes that are no
/// text of it. what names the argument in the failure's text.
di_status RequireText(const char* text, const char* what, bool mayBeNull = false);
/// DI_OK unless buffer is null while size is not 0.
di_status RequireBuffer(const void* buffer, std::size_t size) noexcept;

/// The n bytes of data and a NUL into the caller's buffer (see di.h).
di_status PutText(const char* data, std::size_t n, char* buffer, std::size_t size,
                  std::size_t* needed) noexcept;
/// The n bytes of data as they are (no NUL added).
di_status PutBytes(const void* data, std::size_t n, void* buffer, std::size_t size,
                   std::size_t* needed) noexcept;

/// A block of size bytes for di_free, counted; null when memory runs out.
void* AllocateBlock(std::size_t size) noexcept;

// The platform's side (win32/ or posix/CApiPlatform.cpp).

/// True when the NUL-terminated text is text of the process's ANSI code page.
bool IsCodePageText(const char* text);
/// The system's last error code of the calling thread as a Win32 code
/// (GetLastError; on POSIX systems the code errno stands for, 0 for none).
std::uint32_t SystemCodeNow() noexcept;
/// Clears the calling thread's last error (SetLastError(0), errno = 0).
void ResetSystemCode() noexcept;
/// The code behind a lock or wait of a named object that gave 0 after
/// ResetSystemCode: 0 or WAIT_TIMEOUT when time ran out.
std::uint32_t FailedWaitCode() noexcept;
/// Deletes the file name, quietly (a file the caller was not given).
void RemoveFile(const char* name) noexcept;

} // namespace di::capi
