// Test support: start a program of the build (a helper beside the test
// program) with a given command line and collect what it writes to stdout.
#pragma once

#include <string>

namespace ditest {

/// The full path of a program that sits beside the running test program.
std::string ProgramBesideMe(const char* name);

struct ChildResult {
    unsigned long exitCode = 0;
    std::string output;
};

/// Runs application with exactly commandLine (CreateProcessA), waits for it
/// (at most kGuard; then it is ended, the test fails and the exit code is
/// 0xFFFFFFFF) and returns its exit code and stdout. Fails the test on a
/// system error.
ChildResult RunChild(const std::string& application, const std::string& commandLine);

struct ChildOutputs {
    unsigned long exitCode = 0;
    std::string output;
    std::string errors;
};

/// RunChild that collects the child's stderr too (read while it runs, so a
/// child that writes much to both cannot stall).
ChildOutputs RunChildWithErrors(const std::string& application, const std::string& commandLine);

/// RunChildWithErrors with a command line in UTF-8, whatever this program's
/// code page: it is started through CreateProcessW, so the child sees the
/// characters meant.
ChildOutputs RunChildUtf8(const std::string& application, const std::string& commandLine);

/// RunChildWithErrors with a UTF-16 command line given to CreateProcessW as
/// it is, even when it is not well-formed (an unpaired surrogate).
ChildOutputs RunChildWide(const std::string& application, const std::wstring& commandLine);

} // namespace ditest
