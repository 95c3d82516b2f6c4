// A second handle of this process to the kernel object behind a handle
// (DuplicateHandle from and into the current process), owned by the caller.
// The one place the library duplicates handles.
#pragma once

#include "internal/Win32Handles.h"

namespace di::detail {

/// The duplicate, with access (ignored with DUPLICATE_SAME_ACCESS among the
/// options) and inheritable or not; empty when handle is null or the system
/// refuses. The pseudo-handle of the current process (GetCurrentProcess())
/// is accepted and gives a real handle to the process.
inline OwnedHandle DuplicateInProcess(HANDLE handle, DWORD access, bool inheritable,
                                      DWORD options) noexcept {
    HANDLE copy = nullptr;
    if (!handle || !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, access,
                                    inheritable ? TRUE : FALSE, options))
        return OwnedHandle();
    return OwnedHandle(copy);
}

/// The duplicate the public classes hand out for their copies: inheritable,
/// with the same access as handle.
inline OwnedHandle DuplicateSameAccess(HANDLE handle) noexcept {
    return DuplicateInProcess(handle, 0, true, DUPLICATE_SAME_ACCESS);
}

} // namespace di::detail
