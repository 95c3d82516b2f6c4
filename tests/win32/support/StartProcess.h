// Starting a helper process in a test. Wine under load now and then fails
// CreateProcess with ERROR_INTERNAL_ERROR (1359) when it could not set up
// the new process in time; the same call made again starts it. Tests that
// are not about starting processes go through StartProcess, so that such a
// moment of the machine fails none of them (any other error still does),
// and report a start that still failed with StartFailure.
//
// scripts/test runs a failed test once more only when its first failure is
// StartFailure's text with 1359, or when Wine could not start the test
// program itself (scripts/wine-start-failures reads the log for exactly
// that text): keep the two in step.
#pragma once

#include <windows.h>

#include <string>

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

/// The one failure text of a process that did not start:
/// "CreateProcess(<what>) failed: <error>", error in decimal.
inline std::string StartFailure(const std::string& what, unsigned long error) {
    return "CreateProcess(" + what + ") failed: " + std::to_string(error);
}

} // namespace ditest
