// The end of a bounded wait that may wait several times (a wait woken by
// something that is not its answer waits again for what is left), counted
// on the system's 64-bit tick count so that it never wraps.
#pragma once

#include <windows.h>

namespace di::detail {

class WaitDeadline {
public:
    /// timeout in ms; INFINITE never ends.
    explicit WaitDeadline(DWORD timeout) noexcept
        : infinite_(timeout == INFINITE), end_(infinite_ ? 0 : GetTickCount64() + timeout) {}

    /// What is left to wait, in ms: INFINITE for no limit, 0 once passed.
    DWORD Remaining() const noexcept {
        if (infinite_)
            return INFINITE;
        const ULONGLONG now = GetTickCount64();
        return now >= end_ ? 0 : static_cast<DWORD>(end_ - now);
    }

private:
    bool infinite_;
    ULONGLONG end_;
};

} // namespace di::detail
