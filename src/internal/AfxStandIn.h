// Small stand-ins for the few framework services the message box uses: the
// per-thread state with its buffer for temporary window-class names, window
// class registration, and the resource exception a failed registration
// throws (a DIE, like every failure of the library).
#pragma once

#include <windows.h>

namespace di::detail {

struct AfxThreadState {
    /// Temporary window-class names; valid until the next one on the thread.
    char m_szTempClassName[96];
};

/// The calling thread's state.
AfxThreadState* AfxGetThreadState();
/// RegisterClassA of the class; non-zero on success.
BOOL AfxRegisterClass(WNDCLASSA* windowClass);
/// Throws DIE with the system's error code as reason and the text
/// "Unable to register a window class".
[[noreturn]] void AfxThrowResourceException();

} // namespace di::detail
