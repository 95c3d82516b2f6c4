// Starting a helper process in a test. Wine under load now and then fails
// CreateProcess with ERROR_INTERNAL_ERROR (1359) when it could not set up
// the new process in time; the same call made again starts it. Tests that
// are not about starting processes go through StartProcess, so that such a
// moment of the machine fails none of them (any other error still does).
#pragma once

#include <windows.h>

namespace ditest {

/// Calls create (a CreateProcess call returning its BOOL) and, when it
/// failed with ERROR_INTERNAL_ERROR, once more; what the last call returned,
/// with its error left for GetLastError.
template <class Create> bool StartProcess(Create create) {
    if (create())
        return true;
    if (GetLastError() != ERROR_INTERNAL_ERROR)
        return false;
    return create() != FALSE;
}

} // namespace ditest
