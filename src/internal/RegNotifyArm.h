// One registration of a registry key's changes (RegNotifyChangeKeyValue,
// asynchronous, signalling an event) that the end of the arming thread does
// not end: thread-agnostic where the system has the flag (Windows 8 and
// later), else made on the system pool's persistent thread, which never
// ends. Whether the system has the flag is learnt on first use and kept in
// a state the caller owns.
#pragma once

#include <windows.h>

#include <atomic>

namespace di::detail {

/// What is known of REG_NOTIFY_THREAD_AGNOSTIC: not yet, absent, present.
enum : int { kAgnosticUnknown = -1, kAgnosticAbsent = 0, kAgnosticPresent = 1 };

/// Arms the registration of key's changes (filter, a valid nonzero
/// REG_NOTIFY_CHANGE_* set; tree for every key below) that signals event.
/// The system's status (0 on success). support says whether the flag is
/// known; an ERROR_INVALID_PARAMETER while it is unknown names the flag
/// (the filter being valid): support becomes absent and the registration
/// is made on the pool thread.
long ArmRegNotify(HKEY key, bool tree, DWORD filter, HANDLE event, std::atomic<int>& support);

/// The registration made on the pool's persistent thread, waited for at
/// most 30 s (WAIT_TIMEOUT, 258, after that). The system's status.
long ArmOnPersistentThread(HKEY key, bool tree, DWORD filter, HANDLE event);

} // namespace di::detail
