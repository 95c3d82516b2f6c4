// The calling thread's id, read where GetCurrentThreadId reads it: the
// thread's environment block (TEB) keeps it at a fixed place on each
// architecture (fs:0x24 on i686, gs:0x48 on x86_64), as Windows and Wine
// both lay it out. It saves a call into the system on paths as short as a
// lock's release.
#pragma once

#include <windows.h>

namespace di::detail {

/// GetCurrentThreadId(), as the HANDLE-sized value a critical section keeps
/// in OwningThread.
inline HANDLE CurrentThreadHandleValue() noexcept {
    ULONG_PTR id;
#if defined(_WIN64)
    __asm__("movq %%gs:0x48, %0" : "=r"(id));
#else
    __asm__("movl %%fs:0x24, %0" : "=r"(id));
#endif
    return reinterpret_cast<HANDLE>(id);
}

} // namespace di::detail
