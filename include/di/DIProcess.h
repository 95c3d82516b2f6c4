// DIProcess groups services of the running process: its command line as an
// argument vector and the expansion of environment references (%NAME%).
#pragma once

#include "di/DICommandLine.h"
#include "di/DIExport.h"
#include "di/RWCString.h"

class DI_API DIProcess {
public:
    /// The process's command line, parsed (DICommandLine with no text).
    static DICommandLine CommandLine();
    /// text with its %NAME% references expanded from the environment
    /// (ExpandEnvironmentStringsA); references to unknown names stay as
    /// written. Never fails: when the expansion fails the result is text
    /// unchanged, and a null text gives an empty string. On POSIX systems
    /// names match exactly (the environment is case-sensitive), an unknown
    /// reference stays whole and its closing '%' opens no other, and the
    /// expansion cannot fail.
    static RWCString Expand(const char* text);
};
