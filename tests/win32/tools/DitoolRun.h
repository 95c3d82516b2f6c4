// Runs ditool.exe (beside the test program) as a process and collects its
// exit code, stdout and stderr, with Windows line ends turned into LF.
#pragma once

#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ditest {

struct Outcome {
    unsigned long exitCode;
    std::string output; ///< stdout with CR LF turned into LF
    std::string errors; ///< stderr likewise
};

inline std::string WithoutCarriageReturns(std::string text) {
    std::string::size_type at;
    while ((at = text.find("\r\n")) != std::string::npos)
        text.erase(at, 1);
    return text;
}

/// Runs "ditool <arguments>" (the command line exactly as written).
inline Outcome Ditool(const std::string& arguments) {
    const ChildOutputs run = RunChildWithErrors(
        ProgramBesideMe("ditool.exe"), "ditool" + (arguments.empty() ? "" : " " + arguments));
    return {run.exitCode, WithoutCarriageReturns(run.output), WithoutCarriageReturns(run.errors)};
}

/// Ditool with a command line in UTF-8: ditool's code page is UTF-8, and
/// it is started through CreateProcessW so that it sees the characters meant
/// whatever this program's code page.
inline Outcome DitoolUtf8(const std::string& arguments) {
    const ChildOutputs run = RunChildUtf8(ProgramBesideMe("ditool.exe"), "ditool " + arguments);
    return {run.exitCode, WithoutCarriageReturns(run.output), WithoutCarriageReturns(run.errors)};
}

/// Ditool with a UTF-16 command line passed to CreateProcessW unchanged,
/// so that it can hold what no UTF-8 text can (an unpaired surrogate).
inline Outcome DitoolWide(const std::wstring& arguments) {
    const ChildOutputs run = RunChildWide(ProgramBesideMe("ditool.exe"), L"ditool " + arguments);
    return {run.exitCode, WithoutCarriageReturns(run.output), WithoutCarriageReturns(run.errors)};
}

/// argument quoted so that the system's splitting (CommandLineToArgvW, the
/// C runtime) gives it back exactly: in quotes when it is empty or holds a
/// blank or quote, with the backslashes before a quote doubled.
inline std::string QuotedArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + '"';
}

/// The arguments quoted one by one, separated by blanks.
inline std::string CommandLineOf(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + QuotedArgument(argument);
    return line;
}

/// stdout parsed as one JSON document; a parse failure is a test failure
/// (and gives null).
inline nlohmann::json JsonOf(const Outcome& run) {
    try {
        return nlohmann::json::parse(run.output);
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << "not JSON (" << e.what() << "): " << run.output;
        return nlohmann::json();
    }
}

} // namespace ditest
